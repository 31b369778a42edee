/*
 * Makes the places on disk that an update passes through: a download folder that stays, an empty
 * file to fill inside it, and a scratch folder that lives as long as its C++ object, with platform
 * errors handed back to the caller unchanged.
 */
#include "src/main/updater/private_folder.h"

#include <string>
#include <system_error>

#include "platform/os/file.h"
#include "platform/os/private_dir.h"
#include "src/main/updater/update_texts.h"

namespace velka::updater {

using platform::Error;
using platform::Result;

Result<std::filesystem::path> prepare_download_folder(const std::filesystem::path& temp_dir) {
  if (auto made = platform::create_directories(temp_dir); !made) return made.error();
  std::filesystem::path folder = temp_dir / kDownloadFolderName;
  auto claimed = platform::create_private_directory(folder);
  if (!claimed) return claimed.error();
  if (claimed.value() != platform::DirectoryClaim::kPrivate) {
    return Error::message(std::string(kUpdateFolderNotPrivate));
  }
  return folder;
}

Result<void> create_empty_download_file(const std::filesystem::path& path) {
  // A missing entry is the normal first-time case, so only other failures stop here.
  if (auto removed = platform::delete_file(path); !removed && !removed.error().not_found()) {
    return removed.error();
  }
  auto file = platform::create_exclusive(path);
  if (!file) return file.error();
  return {};
}

Result<PrivateWorkFolder> PrivateWorkFolder::create(const std::filesystem::path& parent) {
  auto path = platform::make_private_temp_directory(parent, "velka-verify-");
  if (!path) return path.error();
  return PrivateWorkFolder(std::move(*path));
}

PrivateWorkFolder::PrivateWorkFolder(PrivateWorkFolder&& other) noexcept
    : path_(std::move(other.path_)) {
  // A moved-from path may keep its text; clearing it stops the old object's destructor from
  // removing the folder that now belongs to the new one.
  other.path_.clear();
}

PrivateWorkFolder::~PrivateWorkFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace velka::updater
