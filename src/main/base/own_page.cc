#include "src/main/base/own_page.h"

#include "src/main/base/start_address.h"

namespace velka::shell {

bool is_own_page_address(const std::string& label, const std::optional<std::string>& address) {
  if (!address) return false;
  return check_panel_host_address(*address).verdict == PanelHostVerdict::kAccepted &&
         label == "main";
}

bool is_own_page(const platform::CommandCall& call) {
  if (!call.window || !call.window->is_alive() || call.document.address.empty()) return false;
  return is_own_page_address(call.document.window_label, call.document.address);
}

}  // namespace velka::shell
