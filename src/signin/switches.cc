#include "src/signin/switches.h"

#include <string>

#include "platform/os/file.h"
#include "platform/os/process.h"
#include "shared-signin/src/net/sign_out_everywhere.h"
#include "shared-signin/src/record_dir.h"
#include "shared-signin/src/record_store.h"
#include "shared-signin/src/signin_context.h"
#include "src/signin/signin_texts.h"

namespace velka::signin {

using platform::Result;
using platform::unexpected;

namespace {

constexpr int kSignOutFailedExitCode = 2;

[[noreturn]] void run_state_query() {
  bool signed_in = false;
  {
    SignInContext context = make_signin_context(record_dir());
    auto stored = load_shared_record(context);
    // A store failure reads as signed out; its text is not for this line.
    signed_in = stored && stored.value().has_value();
  }
  platform::write_stdout_line(signed_in ? kSwitchSignedIn : kSwitchSignedOut);
  platform::exit_process(0);
}

[[noreturn]] void run_sign_out() {
  Result<bool, SignInError> outcome = unexpected(SignInError::busy());
  {
    SignInContext context = make_signin_context(record_dir());
    outcome = sign_out_everywhere(context);
  }
  if (!outcome) {
    std::string line(kSwitchSignOutFailed);
    line += outcome.error().word();
    line += ')';
    platform::write_stderr_line(line);
    platform::exit_process(kSignOutFailedExitCode);
  }
  platform::write_stdout_line(outcome.value() ? kSwitchRecordRemoved : kSwitchNoRecord);
  platform::exit_process(0);
}

}  // namespace

SigninSwitch find_signin_switch(const std::vector<std::string>& args) {
  bool sign_out = false;
  for (const std::string& arg : args) {
    if (arg == kStateSwitch) return SigninSwitch::kState;
    if (arg == kSignOutSwitch) sign_out = true;
  }
  return sign_out ? SigninSwitch::kSignOut : SigninSwitch::kNone;
}

void run_signin_switches(const std::vector<std::string>& args) {
  switch (find_signin_switch(args)) {
    case SigninSwitch::kNone:
      return;
    case SigninSwitch::kState:
      run_state_query();
    case SigninSwitch::kSignOut:
      run_sign_out();
  }
}

}  // namespace velka::signin
