// The one switch of the whole shared sign-in: the environment variable VELKA_SHARED_SIGNIN.
#pragma once

#include "platform/os/env.h"

namespace velka::signin {

inline constexpr const char* kSharedSigninVariable = "VELKA_SHARED_SIGNIN";

// Read afresh at every call, so that a test or a wrapper can flip it while the shell runs.
bool shared_signin_enabled();

// Off exactly when the value, trimmed of Unicode white space, is the single character "0";
// unset or not Unicode is on.
bool shared_signin_enabled_by(const platform::EnvVar& value);

}  // namespace velka::signin
