#include "src/main/base/own_page.h"

#include "src/main/base/start_address.h"

namespace velka::shell {

bool is_own_page_address(const std::string& label, const std::optional<std::string>& address) {
  // The label first: it is the cheapest part, and every part is a plain test of its own.
  return label == "main" && address && is_panel_host_https(*address);
}

bool is_own_page(const platform::CommandCall& call) {
  if (!call.window || !call.window->is_alive() || call.document.address.empty()) return false;
  return is_own_page_address(call.document.window_label, call.document.address);
}

}  // namespace velka::shell
