/*
 * Identifies files by volume serial number and file index, and locks one byte of a file with
 * LockFileEx. Calls that take a path open a handle first and then judge, touch or lock through it,
 * so a later change of the name does not redirect them. Their handles share reading, writing and
 * deletion, which lets cooperating processes open the same file meanwhile. The lock object takes
 * over the handle from acquire, and unlock releases the byte before closing it.
 */
#include <windows.h>

#include "platform/os/clock.h"
#include "platform/os/file_lock.h"

namespace velka::platform {
namespace {

constexpr std::chrono::milliseconds kPollInterval{5};

Result<FileIdentity> identity_of(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return Error::last_win32();
  FileIdentity id;
  id.device = info.dwVolumeSerialNumber;
  // The index comes in two 32-bit halves: high 1 and low 2 make 0x100000002. The cast must come
  // before the shift, which would otherwise be done in 32 bits.
  id.file_id = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  // FILETIME already counts 100-ns ticks since 1601, so no epoch offset is added here.
  id.last_write_ticks =
      static_cast<int64_t>((static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime);
  return id;
}

}  // namespace

Result<FileIdentity> file_identity(const std::filesystem::path& path) {
  // Attributes only, shared every way: judging a lock file never stands in its holder's way.
  HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Error::last_win32();
  auto id = identity_of(handle);
  CloseHandle(handle);
  return id;
}

Result<FileIdentity> file_identity(const File& file) {
  return identity_of(reinterpret_cast<HANDLE>(file.handle()));
}

Result<bool> touch_if_same_file(const std::filesystem::path& path, const FileIdentity& identity) {
  // The reparse point itself when the path is one: a link is never followed.
  HANDLE handle =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    // No file at the path is an answer, not a failure; other codes, such as a denied access, are
    // passed on as errors.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
    return Error::last_win32();
  }
  Result<bool> outcome = false;
  if (auto id = identity_of(handle); !id) {
    outcome = id.error();
  } else if (id->same_file(identity)) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    // The two null arguments leave the creation and last-access times as they are.
    if (SetFileTime(handle, nullptr, nullptr, &now)) {
      outcome = true;
    } else {
      outcome = Error::last_win32();
    }
  }
  CloseHandle(handle);
  return outcome;
}

Result<std::optional<ExclusiveFileLock>> ExclusiveFileLock::acquire(
    const std::filesystem::path& path, std::chrono::milliseconds wait) {
  HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Error::last_win32();
  // The handle names a reparse point itself, not its target: refuse it before locking.
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    // Taken before CloseHandle, which may replace the thread's last error.
    Error error = Error::last_win32();
    CloseHandle(handle);
    return error;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    // No system call has failed at this point, so the code is named outright and not read from
    // GetLastError.
    return Error::from_win32(ERROR_CANT_ACCESS_FILE);
  }
  const MonotonicTime deadline = monotonic_now() + wait;
  for (;;) {
    OVERLAPPED overlapped = {};
    // The range is one byte at offset 0, given by the zeroed OVERLAPPED. It may lie past the end
    // of the file, so an empty lock file works. Every taker must use this same range, or the locks
    // would not exclude each other.
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &overlapped)) {
      return std::optional<ExclusiveFileLock>(
          ExclusiveFileLock(reinterpret_cast<intptr_t>(handle)));
    }
    const DWORD code = GetLastError();
    if (code != ERROR_LOCK_VIOLATION) {
      CloseHandle(handle);
      return Error::from_win32(code);
    }
    // Tested after a failed try, so a wait of zero still makes one attempt.
    if (monotonic_now() >= deadline) {
      CloseHandle(handle);
      return std::optional<ExclusiveFileLock>();
    }
    sleep_for(kPollInterval);
  }
}

void ExclusiveFileLock::unlock() {
  if (handle_ == -1) return;
  HANDLE handle = reinterpret_cast<HANDLE>(handle_);
  OVERLAPPED overlapped = {};
  // Must name the range that acquire locked. Closing alone would also drop the lock, but Windows
  // does not promise how soon.
  UnlockFileEx(handle, 0, 1, 0, &overlapped);
  CloseHandle(handle);
  handle_ = -1;
}

}  // namespace velka::platform
