/*
 * Checks which page the main window opens for an address: a table of addresses runs through
 * main_window_url, and each row expects either the parsed external URL or the built-in index.html.
 */
#include "src/main/setup_shell.h"

#include <gtest/gtest.h>

namespace velka::shell {
namespace {

#define HOST VELKA_PLATFORM_HOST

// Accepted rows expect the parser's text: outer blanks are gone and the scheme is in lower case,
// while the path keeps its case, as in /Caps.
TEST(MainWindowUrlTest, AWebAddressOpensParsedAnyOtherTheBuiltInPage) {
  struct Case {
    const char* address;
    const char* external;  // "" for the built-in page
  } cases[] = {
      {"https://" HOST "/app/inventory?standalone=1",
       "https://" HOST "/app/inventory?standalone=1"},
      {"HTTPS://PANEL.VELKA.TEST/Caps", "https://" HOST "/Caps"},
      {"  https://" HOST "/blanks  ", "https://" HOST "/blanks"},
      {"http", ""},
      {"httpx://" HOST "/", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const platform::WindowUrl window = main_window_url(c.address);
    if (*c.external) {
      EXPECT_EQ(window.kind, platform::WindowUrl::Kind::kExternal);
      EXPECT_EQ(window.value, c.external);
    } else {
      EXPECT_EQ(window.kind, platform::WindowUrl::Kind::kApp);
      EXPECT_EQ(window.value, "index.html");
    }
  }
}

}  // namespace
}  // namespace velka::shell
