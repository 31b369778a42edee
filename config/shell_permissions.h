// The shell's own permission content: its manifest of 20 commands and its one capability.
#pragma once

#include <string>
#include <vector>

#include "config/permission_table.h"
#include "platform/os/result.h"

namespace velka::config {

// The commands of the shell's own manifest, in byte order; the three "lumo_" ones are granted
// but served by no handler.
const std::vector<std::string>& app_acl_commands();

// Window label patterns and remote origins of the shell's capability, in grant order.
const std::vector<std::string>& shell_window_patterns();
const std::vector<std::string>& shell_remote_origins();

Capability shell_capability();

// The whole table: the shell's manifest, the manifests of the window service's command groups,
// and the capability worked out.
platform::Result<CommandAuthority> build_command_authority(
    const std::vector<CommandGroup>& framework_groups);

}  // namespace velka::config
