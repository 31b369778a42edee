/*
 * Connects the update commands to the running application. A page's call enters through one of
 * three adapters, which fetch the shared update slot, read the arguments and turn the answer into
 * JSON; the first failure ends the call before the command's body runs. The bodies get their
 * outside effects from here: progress becomes an event, and a launched installer leads to the
 * application's exit.
 */
#include "src/main/updater/update_app_commands.h"

#include <utility>

#include "platform/os/env.h"
#include "platform/webview/command_arg.h"
#include "src/main/updater/update_texts.h"

namespace velka::updater {

using platform::Result;
using platform::ShellApp;

Result<void> emit_update_progress(const ShellApp& app, const UpdateProgress& progress) {
  // A record: its members go out in their declared order.
  platform::OrderedJson payload = platform::OrderedJson::object();
  payload["received"] = progress.received;
  payload["total"] = progress.total;
  payload["percent"] = progress.percent;
  return app.emit(kUpdateProgressEvent, payload);
}

Result<uint64_t> velka_update_chunk(const ShellApp& app, UpdateSlot& slot, std::string_view data) {
  // Capturing `app` by reference is enough, because update_chunk calls the sink before it returns.
  return update_chunk(slot, data, [&app](const UpdateProgress& progress) {
    (void)emit_update_progress(app, progress);
  });
}

Result<std::string> velka_update_install(const ShellApp& app, UpdateSlot& slot,
                                         const InstallerSigner& signer) {
  InstallSteps steps;
  steps.signer = &signer;
  steps.work_parent = platform::temp_directory();
  steps.start_installer = start_installer_detached;
  // Both lambdas hold their own copy of `app`: the exit is requested from a detached thread, long
  // after this call and its reference are gone.
  steps.start_exit_timer = [app] { start_installer_exit_timer([app] { app.exit_app(0); }); };
  return update_install(slot, steps);
}

void installer_exit_timer(ShellApp app) {
  installer_exit_timer_body([&app] { app.exit_app(0); });
}

namespace {

using platform::CommandCall;
using platform::Json;
using platform::Result;

Result<Json> update_begin_command(const CommandCall& call) {
  auto slot = platform::command_state<UpdateSlot>(call, "slot");
  if (!slot) return slot.error();
  auto filename = platform::command_arg(call, "filename");
  if (!filename) return filename.error();
  auto total = platform::command_arg_optional_u64(call, "total");
  if (!total) return total.error();
  // A total left out becomes 0, which means unknown: progress then reports -1 percent and the
  // install skips the comparison with the announced size.
  auto path = velka_update_begin(**slot, *filename, total->value_or(0));
  if (!path) return path.error();
  return Json(std::move(path.value()));
}

Result<Json> update_chunk_command(const CommandCall& call) {
  auto slot = platform::command_state<UpdateSlot>(call, "slot");
  if (!slot) return slot.error();
  // A chunk is up to a few MiB of text: read it in place, without a copy.
  auto data = platform::command_arg_view(call, "data");
  if (!data) return data.error();
  // The view must not be kept beyond this call; update_chunk decodes it into a buffer of its own
  // first.
  auto received = velka_update_chunk(call.app, **slot, *data);
  if (!received) return received.error();
  return Json(*received);
}

Result<Json> update_install_command(const CommandCall& call) {
  auto slot = platform::command_state<UpdateSlot>(call, "slot");
  if (!slot) return slot.error();
  auto path = velka_update_install(call.app, **slot);
  if (!path) return path.error();
  return Json(std::move(path.value()));
}

constexpr shell::CommandEntry kCommands[] = {
    shell::sync_command("velka_update_begin", update_begin_command),
    shell::sync_command("velka_update_chunk", update_chunk_command),
    shell::sync_command("velka_update_install", update_install_command),
};

}  // namespace

// The span points at a constant array with static storage, so it stays valid for the whole run.
std::span<const shell::CommandEntry> updater_commands() {
  return kCommands;
}

}  // namespace velka::updater
