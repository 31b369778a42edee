// The page scripts that every webview window of the shell runs in its main frame before the
// page's own scripts: the desktop bridge followed by the scope guard, one text (UTF-8), injected
// behind a short prefix that sets window.__VQ_PANEL_URL.
#pragma once

#include <string_view>

namespace velka::scripts {

extern const std::string_view BRIDGE_SCRIPT;

}  // namespace velka::scripts
