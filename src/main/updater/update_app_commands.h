// The update commands as the dispatcher calls them, with the application handle: progress goes
// to every page as velka://update-progress, and a launched installer ends the shell.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/os/result.h"
#include "platform/webview/webview.h"
#include "src/main/base/command_entry.h"
#include "src/main/updater/installer_signer.h"
#include "src/main/updater/update_commands.h"
#include "src/main/updater/update_slot.h"

namespace velka::updater {

// The payload as sent; its result is ignored by the caller.
platform::Result<void> emit_update_progress(const platform::ShellApp& app,
                                            const UpdateProgress& progress);

platform::Result<uint64_t> velka_update_chunk(const platform::ShellApp& app, UpdateSlot& slot,
                                              std::string_view data);

// `signer` is the compiled-in publisher in the shell; tests give their own.
platform::Result<std::string> velka_update_install(
    const platform::ShellApp& app, UpdateSlot& slot,
    const InstallerSigner& signer = compiled_in_signer());

// Sleeps 900 ms, then asks the event loop to exit with 0, whatever windows are open.
void installer_exit_timer(platform::ShellApp app);

// velka_update_begin, velka_update_chunk and velka_update_install, each run on the main thread
// inside the dispatcher's call, with the update slot the setup hook stored.
std::span<const shell::CommandEntry> updater_commands();

}  // namespace velka::updater
