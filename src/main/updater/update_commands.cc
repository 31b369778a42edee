/*
 * Carries an update from a file name to a running installer. update_begin makes an empty file and
 * records it in the slot, update_chunk appends decoded bytes and counts them, and update_install
 * compares file, count and announced total before it verifies and launches. The slot is the only
 * state they share, and its lock is held just while the record is read or changed. After a
 * successful launch a detached thread waits and then requests the exit.
 */
#include "src/main/updater/update_commands.h"

#include <cmath>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/env.h"
#include "platform/os/file.h"
#include "platform/os/json.h"
#include "platform/os/private_dir.h"
#include "platform/os/process.h"
#include "platform/os/thread.h"
#include "src/main/updater/base64_chunk.h"
#include "src/main/updater/installer_name.h"
#include "src/main/updater/private_folder.h"
#include "src/main/updater/update_texts.h"

namespace velka::updater {

using platform::Error;
using platform::Result;

namespace {

Error text_error(std::string_view text) {
  return Error::message(std::string(text));
}

}  // namespace

Result<std::string> update_begin(UpdateSlot& slot, std::string_view filename, uint64_t total,
                                 const std::filesystem::path& temp_dir) {
  // The name is checked before anything is created, so a refused name leaves no trace on disk.
  const InstallerNameCheck checked = check_installer_name(filename);
  if (!checked.accepted) return text_error(checked.refusal);
  auto folder = prepare_download_folder(temp_dir);
  if (!folder) return folder.error();
  std::filesystem::path path = *folder / checked.accepted->name;
  if (auto created = create_empty_download_file(path); !created) return created.error();

  auto lock = slot.lock();
  if (!lock) return text_error(kStatePoisoned);
  // A download in progress is dropped; its file stays where it is.
  lock->download() = PendingDownload{path, total, 0};
  return path.string();
}

Result<std::string> velka_update_begin(UpdateSlot& slot, std::string_view filename,
                                       uint64_t total) {
  return update_begin(slot, filename, total, platform::temp_directory());
}

int32_t progress_percent(uint64_t received, uint64_t total) {
  if (total == 0) return -1;
  // Worked values: 2 of 3 gives 66.67 and so 67, 1 of 200 gives 0.5 and so 1, 397 of 400 gives
  // 99.25 and so 99.
  const double percent =
      std::round(static_cast<double>(received) / static_cast<double>(total) * 100.0);
  // The cap is tested on the double, before the cast: a huge `received` over a total of 1 would
  // not fit into int32_t, and that conversion is undefined.
  return percent >= 100.0 ? 100 : static_cast<int32_t>(percent);
}

std::string update_progress_json(const UpdateProgress& progress) {
  platform::OrderedJson payload = platform::OrderedJson::object();
  payload["received"] = progress.received;
  payload["total"] = progress.total;
  payload["percent"] = progress.percent;
  return platform::json_write(payload);
}

Result<uint64_t> update_chunk(UpdateSlot& slot, std::string_view data, const ProgressSink& emit) {
  // Decoded before the slot is touched: a bad chunk is reported before an empty slot.
  auto decoded = decode_base64_chunk(data);
  if (!decoded) return text_error(kBadBase64);

  UpdateProgress progress;
  {
    auto lock = slot.lock();
    if (!lock) return text_error(kStatePoisoned);
    std::optional<PendingDownload>& download = lock->download();
    if (!download) return text_error(kNoDownloadInProgress);
    // Opened anew for each chunk, so no file handle is kept in the slot between calls.
    auto file = platform::open_for_append(download->path);
    if (!file) return file.error();
    if (auto written = platform::write_bytes(*file, decoded->bytes()); !written) {
      return written.error();
    }
    // Counted only after the whole write succeeded. If a write fails partway, the file is longer
    // than the count, and the size test in update_install refuses it.
    download->received += decoded->size;
    file->close();
    progress.received = download->received;
    progress.total = download->total;
  }
  // The lock is released by now, so the sink may be slow or use the slot itself without blocking
  // on this call.
  progress.percent = progress_percent(progress.received, progress.total);
  if (emit) emit(progress);
  return progress.received;
}

Result<void> start_installer_detached(const InstallerLaunch& launch) {
  return platform::start_detached(launch.program, launch.args, launch.options);
}

Result<std::string> update_install(UpdateSlot& slot, const InstallSteps& steps) {
  // Copied out under the lock, so that verification and launch run without holding it.
  PendingDownload download;
  {
    auto lock = slot.lock();
    if (!lock) return text_error(kStatePoisoned);
    if (!lock->download()) return text_error(kNoDownloadInProgress);
    download = *lock->download();  // the slot keeps it: a second install checks again
  }

  const auto info = platform::file_info(download.path);
  // The test for zero is needed on its own: right after update_begin, file size and count are both
  // 0 and would agree.
  if (!info || info->size == 0 || info->size != download.received) {
    return text_error(kIncompleteDownload);
  }
  if (download.total != 0 && download.total != download.received) {
    return text_error(kSizeMismatch);
  }

  // The kind found here picks both the signature check and the launch form, so the two cannot
  // disagree.
  const InstallerKind kind = launch_kind(download.path);
  if (auto verified = verify_installer(download.path, kind, *steps.signer, steps.work_parent);
      !verified) {
    return verified.error();
  }

  const InstallerLaunch launch = installer_launch(download.path, kind);
  Result<void> started;
  // An AppImage is run directly and needs the execute bit; it is set only after verification. For
  // the other kinds `started` keeps its initial success, and a failure here skips the launch.
  if (kind == InstallerKind::kAppImage) started = platform::make_owner_executable(download.path);
  if (started) started = steps.start_installer(launch);
  if (!started) return Error::message(std::string(kFailedToStartInstaller) + started.error().text);

  // Reached only after a successful launch, so a failed install leaves the shell running.
  steps.start_exit_timer();
  return download.path.string();
}

void installer_exit_timer_body(const std::function<void()>& request_exit) {
  platform::sleep_for(kInstallerExitDelay);
  request_exit();
}

void start_installer_exit_timer(std::function<void()> request_exit) {
  auto thread = platform::start_thread(
      [request_exit = std::move(request_exit)] { installer_exit_timer_body(request_exit); });
  if (!thread) platform::fatal_error("installer exit timer: " + thread.error().text);
  thread->detach();
}

}  // namespace velka::updater
