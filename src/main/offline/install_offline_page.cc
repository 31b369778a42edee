// Kept apart from the page building so that code without the window service (the unit tests)
// can link the rest.
#include <utility>

#include "src/main/offline/offline_page.h"

namespace velka::offline {

platform::Result<void> install_offline_page(const platform::ShellWindow& window, std::string title,
                                            std::string start_address) {
  // The handler holds the window until the window is destroyed, when its handlers are dropped.
  return window.on_load_failed(
      [window, title = std::move(title),
       start_address = std::move(start_address)](const platform::LoadFailure& failure) {
        if (shows_offline_page(failure)) {
          (void)window.load_html(offline_page_html(title, failure.code, start_address));
        }
        // The engine's own error page is never shown, as with a built-in error page turned off.
        return true;
      });
}

}  // namespace velka::offline
