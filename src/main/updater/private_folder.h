// Folders that only the current user can write to. The installer that the shell launches must be
// the bytes it verified, so nothing between the last chunk and the launch may be writable by
// anyone else.
#pragma once

#include <filesystem>

#include "platform/os/result.h"

namespace velka::updater {

inline constexpr const char* kDownloadFolderName = "velka-update";

// Creates `temp_dir`/velka-update (with missing parents) private to the user: mode 0700 on POSIX.
// An existing folder of ours is tightened to 0700; one that is a link, no folder, or another
// user's is refused with "update folder is not private" and never written into.
platform::Result<std::filesystem::path> prepare_download_folder(
    const std::filesystem::path& temp_dir);

// Creates `path` empty for writing, replacing whatever entry stands there without following it:
// the answer of `create_file`, but a link left in the folder is replaced, never written through.
platform::Result<void> create_empty_download_file(const std::filesystem::path& path);

// A fresh folder private to the user under `parent`, removed with everything in it when the
// value goes out of scope.
class PrivateWorkFolder {
 public:
  static platform::Result<PrivateWorkFolder> create(const std::filesystem::path& parent);
  PrivateWorkFolder(PrivateWorkFolder&& other) noexcept;
  PrivateWorkFolder& operator=(PrivateWorkFolder&&) = delete;
  PrivateWorkFolder(const PrivateWorkFolder&) = delete;
  ~PrivateWorkFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateWorkFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace velka::updater
