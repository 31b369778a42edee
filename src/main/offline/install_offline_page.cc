// Kept apart from the page building so that code without the window service (the unit tests)
// can link the rest.
#include <utility>

#include "src/main/offline/offline_page.h"

namespace velka::offline {

void install_offline_page(platform::NativeWebview webview, std::string title,
                          std::string start_address) {
  platform::native_webview_on_load_failed(
      webview, [webview, title = std::move(title),
                start_address = std::move(start_address)](const platform::LoadFailure& failure) {
        if (shows_offline_page(failure)) {
          platform::native_webview_load_html(webview,
                                             offline_page_html(title, failure.code, start_address));
        }
        // The engine's own error page is never shown, as with a built-in error page turned off.
        return true;
      });
}

}  // namespace velka::offline
