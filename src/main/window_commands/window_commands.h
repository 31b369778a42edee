// The window commands: velka_window_ctl changes the calling window, velka_open_window opens an
// extra window on the panel's own host or brings an existing one forward. Both run on a worker of
// the task runtime; every window operation is posted to the main thread in the order issued.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/os/json.h"
#include "platform/os/result.h"
#include "platform/webview/webview.h"
#include "src/main/base/command_entry.h"

namespace velka::shell {

struct SizeLimits {
  double default_width, min_width, max_width;
  double default_height, min_height, max_height;
};
inline constexpr SizeLimits kWindowCtlSize{1280, 320, 7680, 800, 240, 4320};
inline constexpr SizeLimits kOpenWindowSize{1280, 480, 7680, 800, 360, 4320};

// The given sizes (or the defaults) clamped into `limits`; fractions pass unchanged.
platform::LogicalSize clamp_window_size(std::optional<double> width, std::optional<double> height,
                                        const SizeLimits& limits);

// Keeps ASCII letters, digits, '-' and '_' up to 48 of them; "velka-game" when none is left.
std::string clean_window_label(const std::optional<std::string>& label);

// The body of velka_window_ctl.
platform::Result<platform::Json> window_ctl(const platform::ShellWindow& window,
                                            std::string_view op, std::optional<double> width,
                                            std::optional<double> height);

// The body of velka_open_window.
platform::Result<platform::Json> open_window(const platform::ShellApp& app, std::string_view url,
                                             std::optional<double> width,
                                             std::optional<double> height,
                                             const std::optional<std::string>& label,
                                             const std::optional<std::string>& title);

// velka_window_ctl and velka_open_window, both tasks: each reads the call's arguments in order,
// runs its body and answers once.
std::span<const CommandEntry> window_commands();

}  // namespace velka::shell
