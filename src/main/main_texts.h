// Every fixed text of the shell core's entry, setup hook and dispatcher.
#pragma once

#include <string_view>

namespace velka::shell {

// Fatal messages of the entry point and the setup hook.
inline constexpr std::string_view kThreadStartFailed = "unable to create thread with 8MiB stack";
inline constexpr std::string_view kRunFailed = "error while running velka desktop shell";
inline constexpr std::string_view kStandardStreamsFailed =
    "unable to open the null device for a closed standard stream";
inline constexpr std::string_view kContextBuildFailed = "unable to build the application context";

// Answers of the gate, ready and open-another-instance commands.
inline constexpr std::string_view kGateNotOwnPage = "gate: not the application's own page";
inline constexpr std::string_view kReadyNotOwnPage = "ready: not the application's own page";
inline constexpr std::string_view kOpenAppNoPanelAddress =
    "velka_open_app_window: no panel address";
inline constexpr std::string_view kBadAddress = "bad address";
inline constexpr std::string_view kForeignHostRefused = "foreign host refused";

}  // namespace velka::shell
