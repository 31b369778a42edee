// The init script of the main window: the start address and the installer language for the
// page, then the desktop bridge and scope guard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velka::shell {

// "window.__VQ_PANEL_URL=<start>;\nwindow.__VQ_BOOT_LANG=<lang>;\n" and `bridge`, each value a
// script string literal (none as the empty string).
std::string main_init_script(std::string_view start_address,
                             const std::optional<std::string>& language, std::string_view bridge);

}  // namespace velka::shell
