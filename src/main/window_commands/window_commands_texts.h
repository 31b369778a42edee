// Every fixed answer of the window commands.
#pragma once

#include <string_view>

namespace velka::shell {

inline constexpr std::string_view kUnknownOp = "velka_window_ctl: unknown op";
inline constexpr std::string_view kOpenNoPanelAddress = "velka_open_window: no panel address";
inline constexpr std::string_view kOpenBadAddress = "velka_open_window: bad address";
inline constexpr std::string_view kOpenForeignHost = "velka_open_window: foreign host refused";

// The label and title of a window opened without them.
inline constexpr std::string_view kDefaultWindowLabel = "velka-game";
inline constexpr std::string_view kDefaultWindowTitle = "\xD9\x88\xD9\x84\xDA\xA9\xD8\xA7";  // ولکا

}  // namespace velka::shell
