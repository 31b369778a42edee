// The one function through which page code reaches the shell's native side.
#pragma once

#include <span>
#include <string_view>

#include "platform/webview/webview.h"
#include "src/main/base/command_entry.h"

namespace velka::shell {

// Every command this program serves: the core's own and those of each feature built in.
std::span<const CommandEntry> served_commands();

// The byte length first, then the exact bytes: no case folding, no prefix match, no alias.
const CommandEntry* find_command(std::string_view name);

// Finds the call's command and runs it: a synchronous body runs to its end here on the main
// thread and is answered, a task body gets the whole call in a task that answers when it ends.
// Returns false, without answering, for a name it does not find (the window service then
// answers "Command {} not found").
bool dispatch_command(platform::CommandCall& call);

}  // namespace velka::shell
