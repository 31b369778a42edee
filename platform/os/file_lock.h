// Two file facilities for locks made of files: which file stands at a path (so that a lock file
// is deleted only while it is still the one that was judged), and an operating-system lock on a
// file that serialises such judgements among cooperating processes.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/os/file.h"
#include "platform/os/result.h"

namespace velka::platform {

struct FileIdentity {
  uint64_t device = 0;           // the device; the volume serial number on Windows
  uint64_t file_id = 0;          // the inode; the file index on Windows
  int64_t last_write_ticks = 0;  // 100-ns ticks since 1601, as file_info gives them

  bool operator==(const FileIdentity&) const = default;
};

Result<FileIdentity> file_identity(const std::filesystem::path& path);
Result<FileIdentity> file_identity(const File& file);

// An exclusive lock on `path` (created when missing; a link there is refused, never followed):
// flock on POSIX, LockFileEx on Windows.
// Blocks until the lock is had; released when the object ends, or by the system when the
// process dies.
class ExclusiveFileLock {
 public:
  static Result<ExclusiveFileLock> acquire(const std::filesystem::path& path);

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
