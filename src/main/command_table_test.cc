#include "src/main/command_table.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

namespace velka::shell {
namespace {

TEST(CommandTableTest, TheSeventeenNamesInLengthOrder) {
  const auto rows = all_command_rows();
  ASSERT_EQ(rows.size(), 17u);
  std::set<std::string_view> names;
  for (size_t i = 0; i < rows.size(); ++i) {
    names.insert(rows[i].name);
    if (i > 0) {
      EXPECT_LE(rows[i - 1].name.size(), rows[i].name.size()) << rows[i].name;
    }
  }
  EXPECT_EQ(names.size(), 17u);
  EXPECT_EQ(rows.front().name, "tts_stop");
  EXPECT_EQ(rows.back().name, "velka_signin_forget_here");
}

TEST(CommandTableTest, EveryServedNameMatchesItselfOnly) {
  for (const auto& row : command_table()) {
    EXPECT_EQ(match_command(row.name), row.id) << row.name;
  }
  for (const auto& row : all_command_rows()) {
    bool served = false;
    for (const auto& s : command_table()) served = served || s.id == row.id;
    EXPECT_EQ(match_command(row.name).has_value(), served) << row.name;
  }
}

TEST(CommandTableTest, TheShellsOwnBodiesAreAlwaysServed) {
  EXPECT_EQ(match_command("velka_gate_open"), CommandId::kGateOpen);
  EXPECT_EQ(match_command("velka_gate_show"), CommandId::kGateShow);
  EXPECT_EQ(match_command("velka_app_ready"), CommandId::kAppReady);
  EXPECT_EQ(match_command("velka_open_app_window"), CommandId::kOpenAppWindow);
}

TEST(CommandTableTest, NearMissesAreNotMatched) {
  for (const auto& row : all_command_rows()) {
    const std::string name(row.name);
    std::string upper = name;
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& miss :
         {upper, name + " ", " " + name, name.substr(0, name.size() - 1), name + "_",
          name + std::string(1, '\0'), std::string(1, name[0] ^ 0x20) + name.substr(1)}) {
      EXPECT_FALSE(match_command(miss)) << "[" << miss << "]";
    }
  }
  for (const char* name : {"", "lumo_devtools", "lumo_private_window", "lumo_set_options",
                           "plugin:event|listen", "velka_", "tts_"}) {
    EXPECT_FALSE(match_command(name)) << name;
  }
}

}  // namespace
}  // namespace velka::shell
