#include "src/main/base/start_address.h"

#include <utility>

#include "platform/url/url.h"
#include "src/main/base/panel_url.h"

namespace velka::shell {

std::optional<platform::Url> web_address(std::string_view address) {
  auto url = platform::url_parse(address);
  if (!url) return std::nullopt;
  const std::string scheme = platform::url_scheme(*url);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  return std::move(url.value());
}

PanelHostCheck check_panel_host_address(std::string_view address) {
  auto panel = platform::url_parse(PANEL_URL);
  if (!panel) return {PanelHostVerdict::kNoPanelAddress, {}};
  auto url = platform::url_parse(address);
  if (!url) return {PanelHostVerdict::kBadAddress, {}};
  const auto host = platform::url_host(*url);
  const auto panel_host = platform::url_host(*panel);
  if (platform::url_scheme(*url) != "https" || !host || !panel_host || *host != *panel_host) {
    return {PanelHostVerdict::kForeignHost, {}};
  }
  return {PanelHostVerdict::kAccepted, platform::url_string(*url)};
}

std::string choose_start_address(const std::vector<std::string>& args) {
  if (args.size() >= 2 &&
      check_panel_host_address(args[1]).verdict == PanelHostVerdict::kAccepted) {
    return args[1];
  }
  return std::string(PANEL_URL);
}

}  // namespace velka::shell
