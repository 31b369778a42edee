#include "src/main/own_page.h"

#include "platform/url/url.h"
#include "src/main/panel_url.h"

namespace velka::shell {

bool is_own_page_address(const std::string& label, const std::optional<std::string>& address) {
  auto panel = platform::url_parse(PANEL_URL);
  if (!address || !panel) return false;
  auto url = platform::url_parse(*address);
  if (!url || platform::url_scheme(*url) != "https") return false;
  const auto host = platform::url_host(*url);
  const auto panel_host = platform::url_host(*panel);
  if (!host || !panel_host || *host != *panel_host) return false;
  return label == "main";
}

bool is_own_page(const platform::ShellWindow& window) {
  auto address = window.current_url();
  return is_own_page_address(
      window.window_label(),
      address ? std::optional<std::string>(std::move(address.value())) : std::nullopt);
}

}  // namespace velka::shell
