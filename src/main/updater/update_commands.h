// The three update commands. The page names the installer (begin), passes it in Base64 chunks
// (chunk, which reports progress), and asks for it to be checked and launched (install); the
// shell then exits so that the installer can replace it.
//
// The bodies here take what they reach outside through parameters (the temporary directory, the
// progress sink, the publisher, the launcher, the exit timer); the commands that the dispatcher
// calls with the application handle are in update_app_commands.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/result.h"
#include "src/main/updater/installer_launch.h"
#include "src/main/updater/installer_signer.h"
#include "src/main/updater/update_slot.h"

namespace velka::updater {

// Answers the full path of the (empty) download file.
platform::Result<std::string> update_begin(UpdateSlot& slot, std::string_view filename,
                                           uint64_t total, const std::filesystem::path& temp_dir);
// The same in the user's temporary directory.
platform::Result<std::string> velka_update_begin(UpdateSlot& slot, std::string_view filename,
                                                 uint64_t total);

// -1 when `total` is 0, else received / total * 100 rounded half away from zero, at most 100.
int32_t progress_percent(uint64_t received, uint64_t total);
// {"received":…,"total":…,"percent":…}, keys in that order.
std::string update_progress_json(const UpdateProgress& progress);

using ProgressSink = std::function<void(const UpdateProgress&)>;

// Appends one chunk and answers the bytes received so far; `emit` hears the progress before the
// answer.
platform::Result<uint64_t> update_chunk(UpdateSlot& slot, std::string_view data,
                                        const ProgressSink& emit);

struct InstallSteps {
  const InstallerSigner* signer = &compiled_in_signer();
  std::filesystem::path work_parent;  // where the signature check keeps its work files
  std::function<platform::Result<void>(const InstallerLaunch&)> start_installer;
  std::function<void()> start_exit_timer;
};

// The start_installer of the shell: platform::start_detached.
platform::Result<void> start_installer_detached(const InstallerLaunch& launch);

// Checks the download, verifies the publisher's signature, launches it and starts the exit
// timer; answers the installer's path.
platform::Result<std::string> update_install(UpdateSlot& slot, const InstallSteps& steps);

inline constexpr std::chrono::milliseconds kInstallerExitDelay{900};

// The body of installer_exit_timer: waits kInstallerExitDelay, then asks for the exit.
void installer_exit_timer_body(const std::function<void()>& request_exit);
// Runs installer_exit_timer_body on a new detached thread; a thread that cannot be started is
// fatal, since the installer is already running.
void start_installer_exit_timer(std::function<void()> request_exit);

}  // namespace velka::updater
