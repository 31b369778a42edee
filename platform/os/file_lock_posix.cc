/*
 * Tells which file stands at a path or behind a descriptor, and takes an exclusive lock with
 * flock. Path, handle and touch lookups share one conversion from stat data, so their identities
 * can be compared. The touch and the lock open the path once and then work on the descriptor
 * alone, so a name that changes hands meanwhile does not redirect them. acquire passes its
 * descriptor to the lock object, whose unlock closes it.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os/clock.h"
#include "platform/os/file_lock.h"

namespace velka::platform {
namespace {

constexpr std::chrono::milliseconds kPollInterval{5};

FileIdentity identity_of(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.file_id = static_cast<uint64_t>(st.st_ino);
  // 1 s and 250 ns after 1970 gives kUnixEpochTicks + 10,000,002; what is left below 100 ns is cut
  // off.
  id.last_write_ticks = kUnixEpochTicks + static_cast<int64_t>(st.st_mtim.tv_sec) * 10'000'000 +
                        st.st_mtim.tv_nsec / 100;
  return id;
}

}  // namespace

Result<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Error::from_errno(errno);
  return identity_of(st);
}

Result<FileIdentity> file_identity(const File& file) {
  struct stat st;
  if (::fstat(static_cast<int>(file.handle()), &st) != 0) return Error::from_errno(errno);
  return identity_of(st);
}

Result<bool> touch_if_same_file(const std::filesystem::path& path, const FileIdentity& identity) {
  // Non-blocking, so that a pipe put at the path cannot hold the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // ELOOP is how O_NOFOLLOW reports a link: something other than the named file, so an answer
    // and not a failure.
    if (errno == ENOENT || errno == ELOOP) return false;
    return Error::from_errno(errno);
  }
  struct stat st;
  Result<bool> outcome = false;
  if (::fstat(fd, &st) != 0) {
    outcome = Error::from_errno(errno);
  } else if (identity_of(st).same_file(identity)) {
    // The owner may set the times through any descriptor of its file.
    if (::futimens(fd, nullptr) == 0) {
      outcome = true;
    } else {
      outcome = Error::from_errno(errno);
    }
  }
  ::close(fd);
  return outcome;
}

Result<std::optional<ExclusiveFileLock>> ExclusiveFileLock::acquire(
    const std::filesystem::path& path, std::chrono::milliseconds wait) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Error::from_errno(errno);
  const MonotonicTime deadline = monotonic_now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Kept at once, because the close below may overwrite errno.
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK) {
      ::close(fd);
      return Error::from_errno(err);
    }
    // Tested after a failed try, so a wait of zero still makes one attempt.
    if (monotonic_now() >= deadline) {
      ::close(fd);
      return std::optional<ExclusiveFileLock>();
    }
    sleep_for(kPollInterval);
  }
  return std::optional<ExclusiveFileLock>(ExclusiveFileLock(fd));
}

void ExclusiveFileLock::unlock() {
  if (handle_ == -1) return;
  ::close(static_cast<int>(handle_));  // closing drops the flock
  handle_ = -1;
}

}  // namespace velka::platform
