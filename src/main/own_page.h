// Whether a window shows the application's own panel page.
#pragma once

#include <optional>
#include <string>

#include "platform/webview/webview.h"

namespace velka::shell {

// The pure part: the window's label and the address it shows (none when the webview is gone).
bool is_own_page_address(const std::string& label, const std::optional<std::string>& address);

// The window is labelled `main` and shows an https page on the panel host (any path, any port).
// Asks the webview for its address: a blocking query when called off the main thread.
bool is_own_page(const platform::ShellWindow& window);

}  // namespace velka::shell
