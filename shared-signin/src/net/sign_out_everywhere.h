// Signing out everywhere: the platform is asked to end every session of the stored refresh
// token, the shared record is removed, and the sign-out marker rises so that every running shell
// of the user notices.
#pragma once

#include "platform/os/result.h"
#include "shared-signin/src/signin_context.h"
#include "shared-signin/src/signin_error.h"

namespace velka::signin {

// True when a valid record was stored before. Fails only Busy (the device lock) or NoVault (the
// store could not be read or the entry not removed; then no marker is written).
platform::Result<bool, SignInError> sign_out_everywhere(SignInContext& context);

}  // namespace velka::signin
