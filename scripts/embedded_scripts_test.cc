// The embedded texts as the program carries them: whole, with the build settings filled in.
#include <gtest/gtest.h>

#include <string>

#include "scripts/bridge_script.h"
#include "scripts/offline_page.h"

namespace velka::scripts {
namespace {

size_t count(std::string_view text, std::string_view needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != text.npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(EmbeddedScripts, BridgeCarriesTheMakerDomainAndBothScripts) {
  EXPECT_EQ(count(BRIDGE_SCRIPT, std::string("'") + VELKA_MAKER_DOMAIN + "'"), 1u);
  EXPECT_EQ(count(BRIDGE_SCRIPT, "@"), 0u) << "a build setting was left unfilled";
  const size_t bridge = BRIDGE_SCRIPT.find("__VELKA_DESKTOP_BRIDGE_INSTALLED__");
  const size_t guard = BRIDGE_SCRIPT.find("__VQ_SCOPE_GUARD__");
  ASSERT_NE(bridge, std::string_view::npos);
  ASSERT_NE(guard, std::string_view::npos);
  EXPECT_LT(bridge, guard);
  EXPECT_EQ(BRIDGE_SCRIPT.find('\0'), std::string_view::npos);
  // Each script ends its own statement, so nothing appended after either can join it.
  EXPECT_EQ(BRIDGE_SCRIPT.substr(BRIDGE_SCRIPT.size() - 6), "})();\n");
}

TEST(EmbeddedScripts, OfflinePageHasEveryTokenWhereItBelongs) {
  EXPECT_EQ(count(OFFLINE_PAGE, kOfflineTitleToken), 2u);
  EXPECT_EQ(count(OFFLINE_PAGE, kOfflineStatusToken), 1u);
  EXPECT_EQ(count(OFFLINE_PAGE, kOfflineRetryToken), 1u);
  EXPECT_NE(OFFLINE_PAGE.find("<title>{{TITLE}}</title>"), std::string_view::npos);
  EXPECT_NE(OFFLINE_PAGE.find("<h1>{{TITLE}}</h1>"), std::string_view::npos);
  EXPECT_NE(OFFLINE_PAGE.find("<small>{{STATUS}}</small>"), std::string_view::npos);
  // The satellite antenna, U+1F4E1, survives the embedding byte for byte.
  EXPECT_NE(OFFLINE_PAGE.find("\xF0\x9F\x93\xA1"), std::string_view::npos);
}

}  // namespace
}  // namespace velka::scripts
