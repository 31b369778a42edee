/*
 * Tests how the start address is chosen and how an address is judged against the panel host. The
 * built-in panel URL is pinned first; a table then feeds whole command lines to
 * choose_start_address and expects either argument 1 exactly as typed or that panel URL. The last
 * test covers check_panel_host_address, which gives a verdict and, on acceptance, the parser's
 * text.
 */
#include "src/main/start_address.h"

#include <gtest/gtest.h>

#include "src/main/panel_url.h"

namespace velka::shell {
namespace {

#define HOST VELKA_PLATFORM_HOST

TEST(PanelUrlTest, IsThePanelPathAndQueryOnThePlatformOrigin) {
  EXPECT_EQ(PANEL_URL, "https://" HOST "/app/inventory?standalone=1&sv=1.0.0.14");
  EXPECT_EQ(PANEL_URL.size(), 8 + std::string_view(HOST).size() + 39);
}

// A refused or absent argument leads to the panel URL, not to an error, and an empty list without
// even a program name is handled the same way.
TEST(StartAddressTest, TableOfCommandLines) {
  const std::string panel(PANEL_URL);
  struct Case {
    std::vector<std::string> args;
    std::string want;
  } cases[] = {
      {{"shell"}, panel},
      {{}, panel},
      // Accepted, kept exactly as typed.
      {{"shell", "https://" HOST "/other/path?q=1#f"}, "https://" HOST "/other/path?q=1#f"},
      {{"shell", "https://" HOST ":8443/x"}, "https://" HOST ":8443/x"},
      {{"shell", "https://user:pw@" HOST "/x"}, "https://user:pw@" HOST "/x"},
      {{"shell", "HTTPS://PANEL.Velka.Test/X"}, "HTTPS://PANEL.Velka.Test/X"},
      {{"shell", "  https://" HOST "/x  "}, "  https://" HOST "/x  "},
      {{"shell", "https://" HOST}, "https://" HOST},
      // Only argument 1 counts.
      {{"shell", "https://" HOST "/1", "https://" HOST "/2"}, "https://" HOST "/1"},
      {{"shell", "--flag", "https://" HOST "/2"}, panel},
      // Rejected.
      {{"shell", "http://" HOST "/x"}, panel},
      {{"shell", "https://foreign.test/x"}, panel},
      {{"shell", "https://sub." HOST "/x"}, panel},
      {{"shell", "https://" HOST "./x"}, panel},
      {{"shell", "/app/inventory"}, panel},
      {{"shell", "app/inventory"}, panel},
      {{"shell", "--velka-signout=now"}, panel},
      {{"shell", "--VELKA-SIGNOUT"}, panel},
      {{"shell", "wss://" HOST "/x"}, panel},
      {{"shell", "https://"}, panel},
      {{"shell", ""}, panel},
      {{"shell", "https://" HOST "\xEF\xBF\xBD/x"}, panel},  // U+FFFD from a non-Unicode byte
  };
  for (const auto& c : cases) {
    // Brackets make blanks and empty arguments visible in the failure message.
    std::string line;
    for (const auto& a : c.args) line += "[" + a + "] ";
    EXPECT_EQ(choose_start_address(c.args), c.want) << line;
  }
}

// Unlike the start address, which stays as typed, the accepted text is rewritten: the default port
// 443 is dropped, port 8443 stays and an empty path becomes "/".
TEST(PanelHostCheckTest, NormalisesWhatItAccepts) {
  auto accepted = check_panel_host_address("HTTPS://PANEL.VELKA.TEST:443/App?x=1");
  EXPECT_EQ(accepted.verdict, PanelHostVerdict::kAccepted);
  EXPECT_EQ(accepted.normalised, "https://" HOST "/App?x=1");
  auto port = check_panel_host_address("https://" HOST ":8443");
  EXPECT_EQ(port.verdict, PanelHostVerdict::kAccepted);
  EXPECT_EQ(port.normalised, "https://" HOST ":8443/");
  EXPECT_EQ(check_panel_host_address("not a url").verdict, PanelHostVerdict::kBadAddress);
  // An address that parses but is not https is reported as a foreign host, even when it names the
  // panel host.
  EXPECT_EQ(check_panel_host_address("http://" HOST).verdict, PanelHostVerdict::kForeignHost);
  EXPECT_EQ(check_panel_host_address("mailto:x@" HOST).verdict, PanelHostVerdict::kForeignHost);
}

}  // namespace
}  // namespace velka::shell
