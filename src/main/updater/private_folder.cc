#include "src/main/updater/private_folder.h"

#include <string>
#include <system_error>

#include "platform/os/file.h"
#include "platform/os/random.h"
#include "src/main/updater/update_texts.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#endif

namespace velka::updater {

using platform::Error;
using platform::Result;

Result<std::filesystem::path> prepare_download_folder(const std::filesystem::path& temp_dir) {
  if (auto made = platform::create_directories(temp_dir); !made) return made.error();
  std::filesystem::path folder = temp_dir / kDownloadFolderName;
#ifdef _WIN32
  // The temporary directory on Windows is the user's own (under the profile, not shared).
  if (auto made = platform::create_directories(folder); !made) return made.error();
#else
  auto claimed = platform::create_private_directory(folder);
  if (!claimed) return claimed.error();
  if (claimed.value() != platform::DirectoryClaim::Private) {
    return Error::message(std::string(kUpdateFolderNotPrivate));
  }
#endif
  return folder;
}

Result<void> create_empty_download_file(const std::filesystem::path& path) {
  if (auto removed = platform::delete_file(path); !removed && !removed.error().not_found()) {
    return removed.error();
  }
  auto file = platform::create_exclusive(path);
  if (!file) return file.error();
  return {};
}

Result<PrivateWorkFolder> PrivateWorkFolder::create(const std::filesystem::path& parent) {
#ifdef _WIN32
  auto random = platform::random_bytes(8);
  if (!random) return random.error();
  std::string name = "velka-verify-";
  for (unsigned char c : *random) {
    name.push_back("0123456789abcdef"[c >> 4]);
    name.push_back("0123456789abcdef"[c & 15]);
  }
  std::filesystem::path path = parent / name;
  std::error_code ec;
  if (!std::filesystem::create_directory(path, ec) || ec) {
    return Error::message(ec ? ec.message() : "work folder already exists");
  }
  return PrivateWorkFolder(std::move(path));
#else
  std::string pattern = (parent / "velka-verify-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return Error::from_errno(errno);
  return PrivateWorkFolder(std::filesystem::path(pattern));
#endif
}

PrivateWorkFolder::PrivateWorkFolder(PrivateWorkFolder&& other) noexcept
    : path_(std::move(other.path_)) {
  other.path_.clear();
}

PrivateWorkFolder::~PrivateWorkFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Result<void> make_owner_executable(const std::filesystem::path& path) {
#ifdef _WIN32
  (void)path;
  return {};
#else
  if (::chmod(path.c_str(), 0700) != 0) return Error::from_errno(errno);
  return {};
#endif
}

}  // namespace velka::updater
