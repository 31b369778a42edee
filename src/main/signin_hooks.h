// Where the shared sign-in meets the shell's entry and setup hook: the switches at entry, the
// start-up sign-in and the signed-out watch. Its commands join the dispatcher's table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/webview/webview.h"

namespace velka::shell {

// Returns when neither sign-in switch is on the command line; otherwise ends the process.
void run_signin_switches(const std::vector<std::string>& args);

// The ticket hand-off address when the start-up sign-in produced one.
std::optional<std::string> start_signin(const std::string& start_address);

// When the shared sign-in is on: the focus hook on the main window and the watcher thread, each
// with its own handle and copy of the start address.
void start_signed_out_watch(const platform::ShellWindow& main_window,
                            const std::string& start_address);

}  // namespace velka::shell
