// The fixed texts that the sign-in side of the shell writes: its log lines on standard error, the
// answers of the sign-in commands of its own, and the lines of the two sign-in switches.
#pragma once

#include <string_view>

namespace velka::signin {

// Every diagnostic of the shared sign-in is one line beginning with this.
inline constexpr std::string_view kLogPrefix = "[velka-signin] ";

inline constexpr std::string_view kLogMintWritten = "mint: shared record written";
inline constexpr std::string_view kLogMintFailed = "mint: ";  // followed by the word
inline constexpr std::string_view kLogAdoptWritten = "adopt: shared record written";
inline constexpr std::string_view kLogAdoptFailed = "adopt: ";
inline constexpr std::string_view kLogForgetRemoved = "forget: record removed";
inline constexpr std::string_view kLogForgetNoRecord = "forget: no record";
inline constexpr std::string_view kLogForgetFailed = "forget: ";

inline constexpr std::string_view kLogStartOff = "start: off";
inline constexpr std::string_view kLogStartHandOff = "start: shared session \u2192 ticket hand-off";
// Followed by the word of the reason and ")".
inline constexpr std::string_view kLogStartOwnSignIn = "start: own sign-in (";
inline constexpr std::string_view kLogForgetHere = "forget: this app clears its cookies now";
inline constexpr std::string_view kLogSignedOutElsewhere =
    "signed out elsewhere: clearing this app's cookies and showing the sign-in wall";

// Why the start-up sign-in left the sign-in to the page.
inline constexpr std::string_view kReasonNoRecord = "no-record";
inline constexpr std::string_view kReasonRefused = "refused";
inline constexpr std::string_view kReasonOffline = "offline";
inline constexpr std::string_view kReasonBusy = "busy";
inline constexpr std::string_view kReasonNoVault = "no-vault";

// The commands' own answers; every other failure word comes from the jobs.
inline constexpr std::string_view kAnswerNotOwnPage = "no";
inline constexpr std::string_view kAnswerWorker = "worker";
// Followed by the system's reason; the process ends.
inline constexpr std::string_view kWatcherThreadFailed = "cannot start the signed-out watcher: ";

// The one key of velka_signin_state's answer.
inline constexpr std::string_view kStateKeySignedIn = "signed_in";

inline constexpr std::string_view kStateSwitch = "--velka-signin-state";
inline constexpr std::string_view kSignOutSwitch = "--velka-signout";

inline constexpr std::string_view kSwitchSignedIn = "shared sign-in: signed in";
inline constexpr std::string_view kSwitchSignedOut = "shared sign-in: signed out";
inline constexpr std::string_view kSwitchRecordRemoved =
    "shared sign-in: signed out (record removed)";
inline constexpr std::string_view kSwitchNoRecord = "shared sign-in: signed out (no record)";
// Followed by the word and ")".
inline constexpr std::string_view kSwitchSignOutFailed = "shared sign-in: sign-out failed (";

}  // namespace velka::signin
