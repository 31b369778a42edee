#include "src/signin/signed_out_watcher.h"

#include <string>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/thread.h"
#include "platform/url/url.h"
#include "shared-signin/src/record_dir.h"
#include "shared-signin/src/signed_out_marker.h"
#include "src/signin/last_seen_signed_out.h"
#include "src/signin/signin_enabled.h"
#include "src/signin/signin_log.h"
#include "src/signin/signin_texts.h"

namespace velka::signin {

bool accept_signed_out_marker(int64_t marker, std::atomic<int64_t>& last_seen) {
  if (marker <= last_seen.load()) return false;
  last_seen.store(marker);
  return true;
}

bool check_signed_out_elsewhere(const platform::ShellWindow& window,
                                const std::string& start_address) {
  const int64_t marker = read_signed_out_at(record_dir());
  if (accept_signed_out_marker(marker, last_seen_signed_out_at)) {
    log_signin(kLogSignedOutElsewhere);
    (void)window.clear_browsing_data();
    if (auto start = platform::url_parse(start_address)) {
      // A navigation is refused only once the webview or the loop is gone.
      return window.navigate(platform::url_string(*start)).ok();
    }
  }
  return window.current_url().ok();
}

void signed_out_watcher(platform::ShellWindow window, std::string start_address) {
  do {
    platform::sleep_for(kSignedOutWatchPeriod);
  } while (check_signed_out_elsewhere(window, start_address));
}

platform::WindowListener signed_out_focus_hook(platform::ShellWindow window,
                                               std::string start_address) {
  return [window = std::move(window),
          start_address = std::move(start_address)](const platform::WindowEvent& event) {
    if (event.kind != platform::WindowEvent::Kind::kFocusChanged || !event.focused) return;
    (void)check_signed_out_elsewhere(window, start_address);
  };
}

void start_signed_out_watch(const platform::ShellWindow& main_window,
                            const std::string& start_address) {
  if (!shared_signin_enabled()) return;
  (void)main_window.add_window_listener(signed_out_focus_hook(main_window, start_address));
  auto thread = platform::start_thread([window = main_window, start = start_address]() mutable {
    signed_out_watcher(std::move(window), std::move(start));
  });
  if (!thread) {
    platform::fatal_error(std::string(kWatcherThreadFailed) + thread.error().text);
  }
  thread->detach();
}

}  // namespace velka::signin
