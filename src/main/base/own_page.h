// Whether a call comes from the application's own panel page.
#pragma once

#include <optional>
#include <string>

#include "platform/webview/webview.h"

namespace velka::shell {

// The pure part: the window's label and the address it shows (none when the webview is gone).
bool is_own_page_address(const std::string& label, const std::optional<std::string>& address);

// The calling document is in the window labelled `main` and committed under an https address
// on the panel host (any path, any port), as the channel accepted the call; false once the
// window is gone. Never asks the webview: its address may already name a load that has not
// committed, while the document that sent the call still runs.
bool is_own_page(const platform::CommandCall& call);

}  // namespace velka::shell
