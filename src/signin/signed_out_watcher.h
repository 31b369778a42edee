// Noticing a sign-out made in another shell: whenever the sign-out marker rises past the value
// this process last accepted, the main window's browsing data is cleared and the start address
// loaded again, so that the page shows its sign-in wall. A watcher thread checks every 1.5 s and
// a focus hook checks whenever the main window gains focus.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/webview/webview.h"

namespace velka::signin {

inline constexpr std::chrono::milliseconds kSignedOutWatchPeriod{1500};

// Takes `marker` as a new sign-out when it is greater than `last_seen` (signed comparison; an
// equal or smaller one is no news), and then stores it there. The load and the store are two
// separate atomic steps, not one exchange.
bool accept_signed_out_marker(int64_t marker, std::atomic<int64_t>& last_seen);

// One check against last_seen_signed_out_at; true while the window's webview still answers.
bool check_signed_out_elsewhere(const platform::ShellWindow& window,
                                const std::string& start_address);

// The watcher thread's body: a check every 1.5 s (the first 1.5 s after it starts) until the
// webview is gone.
void signed_out_watcher(platform::ShellWindow window, std::string start_address);

// A listener for the main window's events: checks at once when the window gains focus.
platform::WindowListener signed_out_focus_hook(platform::ShellWindow window,
                                               std::string start_address);

// When the shared sign-in is on: registers the focus hook on the main window and starts the
// watcher on a detached thread, each with its own handle and copy of the address. A thread that
// cannot be started is a fatal error.
void start_signed_out_watch(const platform::ShellWindow& main_window,
                            const std::string& start_address);

}  // namespace velka::signin
