#include "src/main/updater/update_app_commands.h"

#include "platform/os/env.h"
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
  steps.start_exit_timer = [app] { start_installer_exit_timer([app] { app.exit_app(0); }); };
  return update_install(slot, steps);
}

void installer_exit_timer(ShellApp app) {
  installer_exit_timer_body([&app] { app.exit_app(0); });
}

}  // namespace velka::updater
