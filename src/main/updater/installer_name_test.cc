/*
 * Feeds a table of page-supplied names through check_installer_name, then tries installer_kind
 * alone on different endings. A row expects either an accepted name or a refusal text; the kind
 * itself is compared only in the second test.
 */
#include "src/main/updater/installer_name.h"

#include <gtest/gtest.h>

#include <string>

#include "src/main/updater/update_texts.h"

namespace velka::updater {
namespace {

struct Case {
  std::string filename;
  std::string name;          // the accepted name, or empty
  std::string_view refusal;  // or the refusal
};

TEST(InstallerNameTest, CleansAndJudgesTheName) {
  // The two long rows sit on either side of the limit: 124 + 4 = 128 characters pass, 125 + 4 do
  // not. One literal is split before its "b", which would otherwise be read as another digit of
  // the hex escape.
  const Case cases[] = {
      {"C:\\Users\\me\\Downloads\\..Setup (1).EXE..", "Setup1.EXE", {}},
      {"dl/velka-inventory_1.0.1_amd64.deb", "velka-inventory_1.0.1_amd64.deb", {}},
      {"a\\b/c.AppImage", "c.AppImage", {}},
      {"x.msi", "x.msi", {}},
      {"downloads/", "", kBadInstallerName},
      {"...", "", kBadInstallerName},
      {"", "", kBadInstallerName},
      {std::string(125, 'a') + ".exe", "", kBadInstallerName},  // 129 kept characters
      {std::string(124, 'a') + ".exe", std::string(124, 'a') + ".exe", {}},
      {"setup.zip", "", kUnsupportedInstallerKind},
      // The Persian letters go, the dot that led them is trimmed, "exe" alone has no ending.
      {"\xd9\x86\xd8\xb5\xd8\xa8.exe", "", kUnsupportedInstallerKind},
      {"$$$.exe.zip", "", kUnsupportedInstallerKind},
      {"evil\x01.de\xc2\xa0"
       "b",
       "evil.deb",
       {}},
  };
  for (const Case& c : cases) {
    const InstallerNameCheck check = check_installer_name(c.filename);
    if (c.name.empty()) {
      EXPECT_FALSE(check.accepted) << c.filename;
      EXPECT_EQ(check.refusal, c.refusal) << c.filename;
    } else {
      // Ends the test here on a refusal, before the empty optional is dereferenced.
      ASSERT_TRUE(check.accepted) << c.filename;
      EXPECT_EQ(check.accepted->name, c.name);
    }
  }
}

TEST(InstallerNameTest, KindByEndingInAnyCase) {
  EXPECT_EQ(installer_kind("A.EXE"), InstallerKind::kExe);
  EXPECT_EQ(installer_kind("a.Msi"), InstallerKind::kMsi);
  EXPECT_EQ(installer_kind("a.APPIMAGE"), InstallerKind::kAppImage);
  EXPECT_EQ(installer_kind("a.deb"), InstallerKind::kDeb);
  // Three characters, so shorter than ".deb" with its dot.
  EXPECT_EQ(installer_kind("deb"), std::nullopt);
  EXPECT_EQ(installer_kind("a.debx"), std::nullopt);
}

}  // namespace
}  // namespace velka::updater
