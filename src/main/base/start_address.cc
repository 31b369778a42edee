#include "src/main/base/start_address.h"

#include <optional>
#include <utility>

#include "platform/url/url.h"
#include "src/main/base/panel_url.h"

namespace velka::shell {

namespace {

struct PanelHost {
  bool parsed = false;
  std::optional<std::string> host;
};

// The panel address is a constant of the build, so its host is read once; the own-page test asks
// for it on every command call.
const PanelHost& panel_host() {
  static const PanelHost kPanel = [] {
    PanelHost panel;
    if (auto url = platform::url_parse(PANEL_URL)) {
      panel.parsed = true;
      panel.host = platform::url_host(*url);
    }
    return panel;
  }();
  return kPanel;
}

bool is_https_on(const platform::Url& url, const std::optional<std::string>& panel) {
  if (!panel || platform::url_scheme(url) != "https") return false;
  const auto host = platform::url_host(url);
  return host && *host == *panel;
}

}  // namespace

std::optional<platform::Url> web_address(std::string_view address) {
  auto url = platform::url_parse(address);
  if (!url) return std::nullopt;
  const std::string scheme = platform::url_scheme(*url);
  if (scheme != "http" && scheme != "https") return std::nullopt;
  return std::move(url.value());
}

PanelHostCheck check_panel_host_address(std::string_view address) {
  const PanelHost& panel = panel_host();
  if (!panel.parsed) return {PanelHostVerdict::kNoPanelAddress, {}};
  auto url = platform::url_parse(address);
  if (!url) return {PanelHostVerdict::kBadAddress, {}};
  if (!is_https_on(*url, panel.host)) return {PanelHostVerdict::kForeignHost, {}};
  return {PanelHostVerdict::kAccepted, platform::url_string(*url)};
}

bool is_panel_host_https(std::string_view address) {
  const PanelHost& panel = panel_host();
  if (!panel.parsed) return false;
  auto url = platform::url_parse(address);
  return url && is_https_on(*url, panel.host);
}

std::string choose_start_address(const std::vector<std::string>& args) {
  if (args.size() >= 2 &&
      check_panel_host_address(args[1]).verdict == PanelHostVerdict::kAccepted) {
    return args[1];
  }
  return std::string(PANEL_URL);
}

}  // namespace velka::shell
