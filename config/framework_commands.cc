#include "config/framework_commands.h"

#include "platform/webview/webview.h"

namespace velka::config {

const std::vector<CommandGroup>& framework_command_groups() {
  // Only what the window service really answers: a granted name that nothing serves would end
  // in "not found" instead of the table's refusal.
  static const std::vector<CommandGroup> groups = [] {
    std::vector<CommandGroup> list;
    for (const auto& group : platform::builtin_command_groups()) {
      list.push_back(CommandGroup{group.group, group.commands});
    }
    return list;
  }();
  return groups;
}

}  // namespace velka::config
