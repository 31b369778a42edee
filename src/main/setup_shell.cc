#include "src/main/setup_shell.h"

#include <utility>

#include "platform/os/process.h"
#include "platform/url/url.h"
#include "src/main/base/app_title.h"
#include "src/main/base/installer_language.h"
#include "src/main/base/start_address.h"
#include "src/main/main_init_script.h"
#include "src/main/signin_hooks.h"

#include "scripts/bridge_script.h"
#ifdef VELKA_WITH_UPDATER
#include "src/main/updater/update_slot.h"
#endif
#ifdef VELKA_WITH_OFFLINE_PAGE
#include "src/main/offline/offline_page.h"
#endif

namespace velka::shell {
namespace {

constexpr std::string_view kMainLabel = "main";

// The result of the request is ignored.
void attach_offline_page(const platform::ShellWindow& window, const std::string& start_address) {
#ifdef VELKA_WITH_OFFLINE_PAGE
  (void)offline::install_offline_page(window, app_title(), start_address);
#else
  (void)window;
  (void)start_address;
#endif
}

}  // namespace

platform::WindowUrl main_window_url(const std::string& address) {
  if (auto url = web_address(address)) {
    return platform::WindowUrl::external(platform::url_string(*url));
  }
  return platform::WindowUrl::app("index.html");
}

platform::WindowOptions main_window_options(platform::WindowUrl url, std::string title,
                                            std::string init_script) {
  platform::WindowOptions options;
  options.label = std::string(kMainLabel);
  options.url = std::move(url);
  options.title = std::move(title);
  options.inner_size = {1280, 800};
  options.min_inner_size = platform::LogicalSize{480, 360};
  options.maximized = true;
  options.visible = true;
  // Off, so that items dragged onto the page reach its own HTML drag-and-drop events.
  options.drag_drop = false;
  options.init_scripts.push_back(std::move(init_script));
  return options;
}

platform::Result<void> setup_shell(platform::ShellApp app, SetupCapture capture) {
  const std::string& start_address = *capture.start_address;

#ifdef VELKA_WITH_UPDATER
  app.put_state(updater::UpdateSlot{});
#endif

  const std::optional<std::string> hand_off = start_signin(start_address);
  const std::string& address_to_open = hand_off ? *hand_off : start_address;
  platform::WindowUrl url = main_window_url(address_to_open);

  const std::optional<std::string> language = installer_language(capture.context->config);
  // The page always learns the start address, also when it opens at the hand-off address.
  std::string script = main_init_script(start_address, language, scripts::BRIDGE_SCRIPT);

  auto window = app.create_window(
      main_window_options(std::move(url), std::move(capture.title), std::move(script)));
  if (!window) return window.error();

  if (web_address(start_address)) attach_offline_page(*window, start_address);
  start_signed_out_watch(*window, start_address);
  return {};
}

}  // namespace velka::shell
