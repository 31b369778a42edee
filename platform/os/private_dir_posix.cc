#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/os/private_dir.h"

namespace velka::platform {
namespace {

// Opening without following a link and judging the open folder (not the name) leaves no gap in
// which the name could be swapped between the check and the tightening.
Result<PrivateDirectory> claim_existing_directory(const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ELOOP || err == ENOTDIR) return PrivateDirectory::not_private;
    return Error::from_errno(err);
  }
  struct stat st {};
  Result<PrivateDirectory> result = PrivateDirectory::ready;
  if (::fstat(fd, &st) != 0) {
    result = Error::from_errno(errno);
  } else if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    result = PrivateDirectory::not_private;
  } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    result = Error::from_errno(errno);
  }
  ::close(fd);
  return result;
}

}  // namespace

Result<PrivateDirectory> make_private_directory(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Error::from_errno(errno);
  // Also for a folder just made: the umask may have left it other than 0700, and another user
  // may have made one under that name between our mkdir and now.
  return claim_existing_directory(dir);
}

Result<std::filesystem::path> make_private_temp_directory(const std::filesystem::path& parent,
                                                          std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return Error::from_errno(errno);
  return std::filesystem::path(pattern);
}

Result<void> make_owner_executable(const std::filesystem::path& file) {
  if (::chmod(file.c_str(), 0700) != 0) return Error::from_errno(errno);
  return {};
}

}  // namespace velka::platform
