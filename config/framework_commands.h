// The command groups that the window service itself serves to page code, as the permission
// table lists them ("plugin:<group>|<command>").
#pragma once

#include <vector>

#include "config/permission_table.h"

namespace velka::config {

const std::vector<CommandGroup>& framework_command_groups();

}  // namespace velka::config
