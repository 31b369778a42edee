#include "src/main/base/start_address.h"

#include <gtest/gtest.h>

#include "src/main/base/panel_url.h"

namespace velka::shell {
namespace {

#define HOST VELKA_PLATFORM_HOST

TEST(PanelUrlTest, IsThePanelPathAndQueryOnThePlatformOrigin) {
  EXPECT_EQ(PANEL_URL, "https://" HOST "/app/inventory?standalone=1&sv=1.0.0.14");
  EXPECT_EQ(PANEL_URL.size(), 8 + std::string_view(HOST).size() + 39);
}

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
    std::string line;
    for (const auto& a : c.args) line += "[" + a + "] ";
    EXPECT_EQ(choose_start_address(c.args), c.want) << line;
  }
}

TEST(PanelHostCheckTest, NormalisesWhatItAccepts) {
  auto accepted = check_panel_host_address("HTTPS://PANEL.VELKA.TEST:443/App?x=1");
  EXPECT_EQ(accepted.verdict, PanelHostVerdict::kAccepted);
  EXPECT_EQ(accepted.normalised, "https://" HOST "/App?x=1");
  auto port = check_panel_host_address("https://" HOST ":8443");
  EXPECT_EQ(port.verdict, PanelHostVerdict::kAccepted);
  EXPECT_EQ(port.normalised, "https://" HOST ":8443/");
  EXPECT_EQ(check_panel_host_address("not a url").verdict, PanelHostVerdict::kBadAddress);
  EXPECT_EQ(check_panel_host_address("http://" HOST).verdict, PanelHostVerdict::kForeignHost);
  EXPECT_EQ(check_panel_host_address("mailto:x@" HOST).verdict, PanelHostVerdict::kForeignHost);
}

TEST(WebAddressTest, TheParsedSchemeDecides) {
  struct Case {
    const char* address;
    const char* parsed;  // the parser's text; "" for no web address
  } cases[] = {
      {"https://" HOST "/app/inventory", "https://" HOST "/app/inventory"},
      {"http://x", "http://x/"},
      {"HTTPS://PANEL.VELKA.TEST/Caps?Q=1", "https://" HOST "/Caps?Q=1"},
      {"  https://" HOST "/blanks \t\n", "https://" HOST "/blanks"},
      {"\thttp://x/\r\n", "http://x/"},
      {"HtTp://x", "http://x/"},
      // Not a web address, or no URL at all.
      {"http", ""},
      {"httpx://x/", ""},
      {"https:", ""},
      {"ftp://x/", ""},
      {"file:///etc/passwd", ""},
      {"index.html", ""},
      {"htt", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    const auto url = web_address(c.address);
    ASSERT_EQ(url.has_value(), *c.parsed != '\0');
    if (url) {
      EXPECT_EQ(platform::url_string(*url), c.parsed);
    }
  }
}

}  // namespace
}  // namespace velka::shell
