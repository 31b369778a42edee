#include "src/main/dispatcher.h"

#include <utility>
#include <vector>

#include "platform/runtime/task_runtime.h"
#include "src/main/shell_commands.h"

#ifdef VELKA_WITH_SPEECH
#include "src/main/speech/speech_commands.h"
#endif
#ifdef VELKA_WITH_UPDATER
#include "src/main/updater/update_app_commands.h"
#endif
#ifdef VELKA_WITH_WINDOW_COMMANDS
#include "src/main/window_commands/window_commands.h"
#endif
#ifdef VELKA_WITH_SIGNIN
#include "src/signin/signin_commands.h"
#endif

namespace velka::shell {
namespace {

std::vector<CommandEntry> collect_served_commands() {
  std::vector<CommandEntry> served;
  auto add = [&served](std::span<const CommandEntry> commands) {
    served.insert(served.end(), commands.begin(), commands.end());
  };
  add(shell_commands());
#ifdef VELKA_WITH_SPEECH
  add(speech::speech_commands());
#endif
#ifdef VELKA_WITH_UPDATER
  add(updater::updater_commands());
#endif
#ifdef VELKA_WITH_WINDOW_COMMANDS
  add(window_commands());
#endif
#ifdef VELKA_WITH_SIGNIN
  add(signin::signin_commands());
#endif
  return served;
}

}  // namespace

std::span<const CommandEntry> served_commands() {
  static const std::vector<CommandEntry> served = collect_served_commands();
  return served;
}

const CommandEntry* find_command(std::string_view name) {
  for (const CommandEntry& command : served_commands()) {
    if (command.name.size() == name.size() && command.name == name) return &command;
  }
  return nullptr;
}

bool dispatch_command(platform::CommandCall& call) {
  const CommandEntry* command = find_command(call.name);
  if (!command) return false;
  if (command->sync) {
    call.responder.respond(command->sync(call));
  } else {
    // The task owns the whole call from here and answers it; nobody waits for it.
    platform::start_task(command->task(std::move(call)));
  }
  return true;
}

}  // namespace velka::shell
