// How a feature declares the commands it serves: the name page code calls, where the body runs,
// and the body, which reads its own arguments. The dispatcher only looks a name up and runs it.
#pragma once

#include <span>
#include <string_view>

#include "platform/os/json.h"
#include "platform/os/result.h"
#include "platform/runtime/task_runtime.h"
#include "platform/webview/webview.h"

namespace velka::shell {

// Runs to its end inside the dispatcher, on the main thread; the dispatcher answers its result.
using SyncBody = platform::Result<platform::Json> (*)(const platform::CommandCall& call);
// Owns the whole call in a task on the task runtime and answers it once, when it ends.
using TaskBody = platform::Task (*)(platform::CommandCall call);

struct CommandEntry {
  std::string_view name;
  SyncBody sync = nullptr;  // exactly one of the two is set
  TaskBody task = nullptr;
};

constexpr CommandEntry sync_command(std::string_view name, SyncBody body) {
  return {name, body, nullptr};
}
constexpr CommandEntry task_command(std::string_view name, TaskBody body) {
  return {name, nullptr, body};
}

}  // namespace velka::shell
