// The one function through which page code reaches the shell's native side.
#pragma once

#include "platform/webview/webview.h"

namespace velka::shell {

// Matches the call's name against the command table and answers it: synchronous commands run to
// their end here on the main thread, asynchronous ones move the call into a task that answers
// when it ends. Returns false, without answering, for a name it does not match (the window
// service then answers "Command {} not found").
bool dispatch_command(platform::CommandCall& call);

}  // namespace velka::shell
