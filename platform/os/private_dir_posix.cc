/*
 * Makes a fresh private folder and marks files as runnable by their owner, reporting failures
 * through errno.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os/private_dir.h"

namespace velka::platform {
Result<std::filesystem::path> make_private_temp_directory(const std::filesystem::path& parent,
                                                          std::string_view prefix) {
  // mkdtemp replaces the six X's in place, so it needs a writable buffer, which afterwards holds
  // the final name.
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return Error::from_errno(errno);
  return std::filesystem::path(pattern);
}

Result<void> make_owner_executable(const std::filesystem::path& file) {
  // Sets the whole mode, so group and others lose any rights they had.
  if (::chmod(file.c_str(), 0700) != 0) return Error::from_errno(errno);
  return {};
}

}  // namespace velka::platform
