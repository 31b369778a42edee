// Two small file facilities the device lock needs beyond platform/os: which file stands at a
// path (so that a lock file is deleted only when it is still the one that was judged), and an
// operating-system lock on a guard file that serialises those judgements among our processes.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/os/file.h"
#include "platform/os/result.h"

namespace velka::signin {

struct FileIdentity {
  uint64_t device = 0;
  uint64_t file_id = 0;          // the inode; the file index on Windows
  int64_t last_write_ticks = 0;  // 100-ns ticks since 1601, as platform::file_info gives them

  bool operator==(const FileIdentity&) const = default;
};

platform::Result<FileIdentity> file_identity(const std::filesystem::path& path);
platform::Result<FileIdentity> file_identity(const platform::File& file);

// An exclusive lock on `path` (created when missing): flock on POSIX, LockFileEx on Windows.
// Blocks until the lock is had; released when the object ends, or by the system when the
// process dies.
class ExclusiveFileLock {
 public:
  static platform::Result<ExclusiveFileLock> acquire(const std::filesystem::path& path);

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

}  // namespace velka::signin
