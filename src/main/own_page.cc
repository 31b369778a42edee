#include "src/main/own_page.h"

#include "src/main/start_address.h"

namespace velka::shell {

bool is_own_page_address(const std::string& label, const std::optional<std::string>& address) {
  // The label first: it is the cheapest part, and every part is a plain test of its own.
  return label == "main" && address && is_panel_host_https(*address);
}

bool is_own_page(const platform::ShellWindow& window) {
  auto address = window.current_url();
  return is_own_page_address(
      window.window_label(),
      address ? std::optional<std::string>(std::move(address.value())) : std::nullopt);
}

}  // namespace velka::shell
