/*
 * Identifies files by volume and file number together with their last write time, and holds an
 * exclusive lock on a file for as long as a guard object lives. The Windows and POSIX halves fill
 * the same identity fields, with times in 100 ns ticks. Taking the lock blocks until it is
 * granted, and the open handle then belongs to the guard. A handle of -1 means nothing is held,
 * which unlocking, moving and destruction all rely on.
 */
#include "shared-signin/src/file_guard.h"

#include <utility>

#include "platform/os/clock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velka::signin {

#ifdef _WIN32

namespace {

platform::Error last_error(const char* what) {
  // Read before the message is built, since later calls may overwrite the thread's error code.
  const DWORD code = GetLastError();
  return platform::Error{std::string(what) + " failed (os error " + std::to_string(code) + ")",
                         static_cast<int>(code)};
}

platform::Result<FileIdentity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return last_error("GetFileInformationByHandle");
  FileIdentity id;
  id.device = info.dwVolumeSerialNumber;
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and low 2 give
  // 0x100000002.
  id.file_id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  id.last_write_ticks =
      static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime);
  return id;
}

}  // namespace

platform::Result<FileIdentity> file_identity(const std::filesystem::path& path) {
  // Full sharing keeps this brief open from blocking others that write, rename or delete the file.
  // Backup semantics let a directory be opened too.
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
  auto id = identity_of(handle);
  CloseHandle(handle);
  return id;
}

platform::Result<FileIdentity> file_identity(const platform::File& file) {
  return identity_of(reinterpret_cast<HANDLE>(file.handle()));
}

platform::Result<ExclusiveFileLock> ExclusiveFileLock::acquire(const std::filesystem::path& path) {
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return last_error("CreateFileW");
  OVERLAPPED overlapped = {};
  // Waits without a time limit, as LOCKFILE_FAIL_IMMEDIATELY is not set. The range is one byte at
  // offset 0, which may lie past the end of an empty file; unlock() must name the same range.
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &overlapped)) {
    auto error = last_error("LockFileEx");
    CloseHandle(handle);
    return error;
  }
  return ExclusiveFileLock(reinterpret_cast<intptr_t>(handle));
}

void ExclusiveFileLock::unlock() {
  if (handle_ == -1) return;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED overlapped = {};
  UnlockFileEx(handle, 0, 1, 0, &overlapped);
  CloseHandle(handle);
  handle_ = -1;
}

#else

namespace {

FileIdentity identity_of(const struct stat& st) {
  FileIdentity id;
  id.device = static_cast<uint64_t>(st.st_dev);
  id.file_id = static_cast<uint64_t>(st.st_ino);
  // For example, 2 s and 350 ns after the Unix epoch add 20'000'000 + 3 ticks; the last 50 ns are
  // dropped.
  id.last_write_ticks = platform::kUnixEpochTicks +
                        static_cast<int64_t>(st.st_mtim.tv_sec) * 10'000'000 +
                        st.st_mtim.tv_nsec / 100;
  return id;
}

}  // namespace

platform::Result<FileIdentity> file_identity(const std::filesystem::path& path) {
  struct stat st;
  // Follows symbolic links, so a dangling one is an error.
  if (::stat(path.c_str(), &st) != 0) return platform::Error::from_errno(errno);
  return identity_of(st);
}

platform::Result<FileIdentity> file_identity(const platform::File& file) {
  struct stat st;
  if (::fstat(static_cast<int>(file.handle()), &st) != 0) return platform::Error::from_errno(errno);
  return identity_of(st);
}

platform::Result<ExclusiveFileLock> ExclusiveFileLock::acquire(const std::filesystem::path& path) {
  // A flock lasts while any copy of the descriptor is open, so O_CLOEXEC keeps an executed program
  // from holding it on.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return platform::Error::from_errno(errno);
  while (::flock(fd, LOCK_EX) != 0) {
    // A signal may interrupt the wait; it then starts again.
    if (errno == EINTR) continue;
    // Saved because close() may change errno.
    const int err = errno;
    ::close(fd);
    return platform::Error::from_errno(err);
  }
  return ExclusiveFileLock(fd);
}

void ExclusiveFileLock::unlock() {
  if (handle_ == -1) return;
  ::close(static_cast<int>(handle_));  // closing drops the flock
  handle_ = -1;
}

#endif

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept {
  // Without this check a self-move would drop the lock.
  if (this != &other) {
    unlock();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ExclusiveFileLock::~ExclusiveFileLock() {
  unlock();
}

}  // namespace velka::signin
