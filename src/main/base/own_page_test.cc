#include "src/main/base/own_page.h"

#include <gtest/gtest.h>

namespace velka::shell {
namespace {

#define HOST VELKA_PLATFORM_HOST

TEST(OwnPageTest, MainWindowOnAnHttpsPageOfThePanelHost) {
  struct Case {
    const char* label;
    std::optional<std::string> address;
    bool own;
  } cases[] = {
      {"main", "https://" HOST "/app/inventory?standalone=1&sv=1.0.0.14", true},
      {"main", "https://" HOST "/somewhere/else", true},
      {"main", "https://" HOST ":8443/app/inventory", true},  // ports are not compared
      {"main", "https://user@" HOST "/", true},
      {"main", "HTTPS://" HOST "/app/inventory", true},  // the parser's scheme and host count
      {"main", "http://" HOST "/app/inventory", false},
      {"main", "https://sub." HOST "/app/inventory", false},
      {"main", "https://foreign.test/app/inventory", false},
      {"main", "velka://localhost/index.html", false},
      {"main", "about:blank", false},
      {"main", std::nullopt, false},  // the webview is gone
      {"velka-game", "https://" HOST "/app/inventory", false},
      {"Main", "https://" HOST "/app/inventory", false},
      {"main ", "https://" HOST "/app/inventory", false},
      {"velka-battle-1", "https://" HOST "/app/inventory", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_own_page_address(c.label, c.address), c.own)
        << c.label << " at " << c.address.value_or("(gone)");
  }
}

TEST(OwnPageTest, ACallJudgesItsDocumentAndNeedsALiveWindow) {
  const platform::CallingDocument panel{"main", "https://" HOST "/app/inventory"};
  struct Case {
    const char* what;
    std::optional<platform::ShellWindow> window;
    platform::CallingDocument document;
  } cases[] = {
      {"no window", std::nullopt, panel},
      {"the window is gone", platform::ShellWindow(nullptr), panel},
      {"no document", platform::ShellWindow(nullptr), {"main", ""}},
  };
  for (auto& c : cases) {
    platform::CommandCall call{
        "velka_app_ready",   platform::Json::object(),      std::nullopt,
        std::move(c.window), platform::make_detached_app(), platform::Responder(),
        c.document};
    EXPECT_FALSE(is_own_page(call)) << c.what;
  }
}

}  // namespace
}  // namespace velka::shell
