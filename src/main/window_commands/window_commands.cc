#include "src/main/window_commands/window_commands.h"

#include <algorithm>

#include "platform/url/url.h"
#include "platform/webview/command_arg.h"
#include "scripts/bridge_script.h"
#include "src/main/base/panel_url.h"
#include "src/main/base/script_literal.h"
#include "src/main/base/start_address.h"
#include "src/main/window_commands/window_commands_texts.h"

namespace velka::shell {

using platform::Error;
using platform::Json;
using platform::Result;

namespace {

constexpr size_t kMaxLabelLength = 48;

Result<Json> answer_of(const Result<void>& outcome) {
  if (!outcome) return Error::message(platform::error_text(outcome.error()));
  return Json(nullptr);
}

// An existing window is only brought forward: not navigated, resized or retitled.
Result<Json> bring_forward(const platform::ShellWindow& window) {
  (void)window.show();
  (void)window.set_focus();
  return Json(nullptr);
}

}  // namespace

platform::LogicalSize clamp_window_size(std::optional<double> width, std::optional<double> height,
                                        const SizeLimits& limits) {
  return {std::clamp(width.value_or(limits.default_width), limits.min_width, limits.max_width),
          std::clamp(height.value_or(limits.default_height), limits.min_height, limits.max_height)};
}

std::string clean_window_label(const std::optional<std::string>& label) {
  std::string kept;
  if (label) {
    for (char c : *label) {
      const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
      if (!allowed) continue;
      kept += c;
      if (kept.size() == kMaxLabelLength) break;
    }
  }
  return kept.empty() ? std::string(kDefaultWindowLabel) : kept;
}

Result<Json> window_ctl(const platform::ShellWindow& window, std::string_view op,
                        std::optional<double> width, std::optional<double> height) {
  if (op == "size") {
    (void)window.set_fullscreen(false);
    (void)window.unmaximize();
    auto resized = window.set_size(clamp_window_size(width, height, kWindowCtlSize));
    if (!resized) return answer_of(resized);
    (void)window.center();
    return Json(nullptr);
  }
  if (op == "close") return answer_of(window.close());
  if (op == "front") {
    (void)window.show();
    return answer_of(window.set_focus());
  }
  if (op == "framed") return answer_of(window.set_decorations(true));
  if (op == "frameless") return answer_of(window.set_decorations(false));
  if (op == "maximize") return answer_of(window.maximize());
  if (op == "fullscreen") return answer_of(window.set_fullscreen(true));
  return Error::message(std::string(kUnknownOp));
}

Result<Json> open_window(const platform::ShellApp& app, std::string_view url,
                         std::optional<double> width, std::optional<double> height,
                         const std::optional<std::string>& label,
                         const std::optional<std::string>& title) {
  const PanelHostCheck check = check_panel_host_address(url);
  switch (check.verdict) {
    case PanelHostVerdict::kNoPanelAddress:
      return Error::message(std::string(kOpenNoPanelAddress));
    case PanelHostVerdict::kBadAddress:
      return Error::message(std::string(kOpenBadAddress));
    case PanelHostVerdict::kForeignHost:
      return Error::message(std::string(kOpenForeignHost));
    case PanelHostVerdict::kAccepted:
      break;
  }
  // It parsed for the check just made.
  const std::string panel_text = platform::url_string(*platform::url_parse(PANEL_URL));

  const std::string window_label = clean_window_label(label);
  if (auto existing = app.find_window(window_label)) return bring_forward(*existing);

  platform::WindowOptions options;
  options.label = window_label;
  options.url = platform::WindowUrl::external(check.normalised);
  options.title = title ? *title : std::string(kDefaultWindowTitle);
  options.inner_size = clamp_window_size(width, height, kOpenWindowSize);
  options.focused = true;
  options.init_scripts.push_back("window.__VQ_PANEL_URL=" + script_string_literal(panel_text) +
                                 ";\n" + std::string(scripts::BRIDGE_SCRIPT));
  auto created = app.create_window(std::move(options));
  if (!created) {
    // Calls run on several workers at once: another call with the same label may have created
    // its window since the look-up above. That window is then the existing one, and this call
    // brings it forward like any later call would, instead of failing.
    if (auto existing = app.find_window(window_label)) return bring_forward(*existing);
    return Error::message(platform::error_text(created.error()));
  }
  (void)created->set_focus();
  return Json(nullptr);
}

namespace {

platform::Task velka_window_ctl_task(platform::CommandCall call) {
  auto answer = [&]() -> Result<Json> {
    auto window = platform::calling_window(call);
    if (!window) return window.error();
    auto op = platform::command_arg(call, "op");
    if (!op) return op.error();
    auto width = platform::command_arg_optional_number(call, "width");
    if (!width) return width.error();
    auto height = platform::command_arg_optional_number(call, "height");
    if (!height) return height.error();
    return window_ctl(*window, *op, *width, *height);
  }();
  call.responder.respond(std::move(answer));
  co_return;
}

platform::Task velka_open_window_task(platform::CommandCall call) {
  auto answer = [&]() -> Result<Json> {
    auto url = platform::command_arg(call, "url");
    if (!url) return url.error();
    auto width = platform::command_arg_optional_number(call, "width");
    if (!width) return width.error();
    auto height = platform::command_arg_optional_number(call, "height");
    if (!height) return height.error();
    auto label = platform::command_arg_optional_string(call, "label");
    if (!label) return label.error();
    auto title = platform::command_arg_optional_string(call, "title");
    if (!title) return title.error();
    return open_window(call.app, *url, *width, *height, *label, *title);
  }();
  call.responder.respond(std::move(answer));
  co_return;
}

constexpr CommandEntry kCommands[] = {
    task_command("velka_window_ctl", velka_window_ctl_task),
    task_command("velka_open_window", velka_open_window_task),
};

}  // namespace

std::span<const CommandEntry> window_commands() {
  return kCommands;
}

}  // namespace velka::shell
