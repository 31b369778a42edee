// Two file facilities for locks made of files: which file stands at a path (so that a lock file
// is deleted only while it is still the one that was judged), and an operating-system lock on a
// file that serialises such judgements among cooperating processes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "platform/os/file.h"
#include "platform/os/result.h"

namespace velka::platform {

struct FileIdentity {
  uint64_t device = 0;           // the device; the volume serial number on Windows
  uint64_t file_id = 0;          // the inode; the file index on Windows
  int64_t last_write_ticks = 0;  // 100-ns ticks since 1601, as file_info gives them

  bool operator==(const FileIdentity&) const = default;
  // The same file, whatever has happened to its last-write time since.
  bool same_file(const FileIdentity& other) const {
    return device == other.device && file_id == other.file_id;
  }
};

// Whether a file deleted while it is still open keeps its name taken until it is closed (Windows,
// and Wine): a lock file kept open there would block a peer's new lock after a deletion. Where
// it is false (POSIX) an open file's inode is not reused while it is open.
#ifdef _WIN32
inline constexpr bool kDeletedOpenFileKeepsItsName = true;
#else
inline constexpr bool kDeletedOpenFileKeepsItsName = false;
#endif

Result<FileIdentity> file_identity(const std::filesystem::path& path);
Result<FileIdentity> file_identity(const File& file);

// Sets the last-write time of the file at `path` to now, but only when that file is the one
// `identity` names, judged on the opened file itself so that no file put there meanwhile is
// touched; a link at `path` is not followed. True when it is that file and its time was set;
// false when another file or none stands there; an error when the test or the setting failed.
Result<bool> touch_if_same_file(const std::filesystem::path& path, const FileIdentity& identity);

// An exclusive lock on `path` (created when missing; a link there is refused, never followed):
// flock on POSIX, LockFileEx on Windows. Released when the object ends, or by the system when the
// process dies.
class ExclusiveFileLock {
 public:
  // Waits at most about `wait` for the lock, trying every few milliseconds, so that a holder
  // that has stopped cannot hold the caller for ever: none when another still holds it then; an
  // error when the file cannot be opened or locked.
  static Result<std::optional<ExclusiveFileLock>> acquire(const std::filesystem::path& path,
                                                          std::chrono::milliseconds wait);

  ExclusiveFileLock(ExclusiveFileLock&&) noexcept;
  ExclusiveFileLock& operator=(ExclusiveFileLock&&) noexcept;
  ExclusiveFileLock(const ExclusiveFileLock&) = delete;
  ExclusiveFileLock& operator=(const ExclusiveFileLock&) = delete;
  ~ExclusiveFileLock();

 private:
  explicit ExclusiveFileLock(intptr_t handle) : handle_(handle) {}
  void unlock();
  intptr_t handle_ = -1;
};

}  // namespace velka::platform
