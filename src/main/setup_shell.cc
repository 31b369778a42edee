#include "src/main/setup_shell.h"

#include <memory>
#include <optional>
#include <utility>

#include "platform/os/process.h"
#include "platform/os/thread.h"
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

// The start-up sign-in on a thread of its own, so that the main window's engine start (its
// webview and window, built but neither loaded nor shown) runs beside the sign-in's store and
// network steps. The page, the platform and other shells see everything in the same order as
// when it ran here: the window's first load starts only once the sign-in has ended.
class SignInBeside {
 public:
  explicit SignInBeside(const std::string& start_address)
      : outcome_(std::make_shared<std::optional<std::string>>()) {
    auto thread = platform::start_thread(
        [outcome = outcome_, start_address] { *outcome = start_signin(start_address); });
    if (thread) {
      thread_.emplace(std::move(thread.value()));
    } else {
      *outcome_ = start_signin(start_address);  // no thread: it runs here, as it always may
    }
  }

  // The hand-off address, once the sign-in has ended; its wait is bounded by the sign-in's own
  // limits (the lock wait and the requests' deadlines). A thread that cannot be joined counts
  // as no hand-off.
  std::optional<std::string> hand_off() {
    if (thread_ && !thread_->join()) return std::nullopt;
    return *outcome_;
  }

 private:
  std::shared_ptr<std::optional<std::string>> outcome_;
  std::optional<platform::Thread> thread_;
};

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

  SignInBeside signin(start_address);

  const std::optional<std::string> language = installer_language(capture.context->config);
  // The page always learns the start address, also when it opens at the hand-off address.
  std::string script = main_init_script(start_address, language, scripts::BRIDGE_SCRIPT);

  platform::WindowOptions options = main_window_options(
      platform::WindowUrl::app("index.html"), std::move(capture.title), std::move(script));
  options.open_later = true;
  auto window = app.create_window(std::move(options));

  const std::optional<std::string> hand_off = signin.hand_off();
  if (!window) return window.error();
  const std::string& address_to_open = hand_off ? *hand_off : start_address;
  (void)window->open(main_window_url(address_to_open));

  if (web_address(start_address)) attach_offline_page(*window, start_address);
  start_signed_out_watch(*window, start_address);
  return {};
}

}  // namespace velka::shell
