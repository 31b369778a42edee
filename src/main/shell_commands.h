// The bodies of the gate, ready and open-another-instance commands.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/os/json.h"
#include "platform/os/result.h"
#include "platform/webview/webview.h"
#include "src/main/base/command_entry.h"

namespace velka::shell {

// velka_gate_open and velka_gate_show: shows the calling window when the own page called.
platform::Result<platform::Json> velka_gate_open(const platform::CommandCall& call);
// velka_app_ready: null from the own page; nothing else happens.
platform::Result<platform::Json> velka_app_ready(const platform::CommandCall& call);

// Starts `program` with `args`, not waiting (start_detached in the shell).
using InstanceStarter = platform::Result<void> (*)(const std::string& program,
                                                   const std::vector<std::string>& args);
platform::Result<void> start_instance(const std::string& program,
                                      const std::vector<std::string>& args);

// velka_open_app_window: starts this program again on an https address of the panel host,
// passing the parser's normalised text of `url`.
platform::Result<platform::Json> velka_open_app_window(const platform::CommandCall& call,
                                                       InstanceStarter start = start_instance);

// velka_gate_open, velka_gate_show, velka_app_ready and velka_open_app_window, each run on the
// main thread inside the dispatcher's call.
std::span<const CommandEntry> shell_commands();

}  // namespace velka::shell
