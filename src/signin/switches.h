// The two sign-in switches: `--velka-signin-state` reports whether a shared record is stored,
// `--velka-signout` signs out everywhere. Either one ends the process before any window exists.
#pragma once

#include <string>
#include <vector>

namespace velka::signin {

enum class SigninSwitch { kNone, kState, kSignOut };

// Every argument counts, argument 0 included, matched byte for byte; the state query wins.
SigninSwitch find_signin_switch(const std::vector<std::string>& args);

// Called by main first thing with the whole command line. Returns when no switch is given;
// otherwise does the switch's work, writes its one line and ends the process with 0, or 2 when
// the sign-out failed.
void run_signin_switches(const std::vector<std::string>& args);

}  // namespace velka::signin
