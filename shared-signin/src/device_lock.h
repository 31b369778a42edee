// The device lock: one process at a time changes the shared record. It is the file
// `device.lock` in the record directory, created exclusively and holding the holder's process id;
// one older than 20 s is stale and may be broken. The maker's other shells use the same file.
// A holder may rightly keep it longer (two slow requests, a slow credential store), so while it
// holds the lock it renews the file's last-write time every few seconds: a live holder's lock
// never looks stale to a peer that keeps the 20 s rule.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/os/file_lock.h"
#include "platform/os/result.h"

namespace velka::signin {

inline constexpr const char* kDeviceLockFileName = "device.lock";
// Our processes take an OS lock on this file while they judge and break a stale lock, so that
// two of them can never both break one and then each other's. Older shells do not know it.
inline constexpr const char* kStaleGuardFileName = "device.lock.guard";
// Its holders keep it for a file test and a deletion; one that has stopped meanwhile holds no
// one up longer than this.
inline constexpr std::chrono::milliseconds kStaleGuardWait{1000};
inline constexpr int64_t kStaleLockTicks = 200'000'000;  // 20 s in 100-ns ticks
inline constexpr std::chrono::milliseconds kLockPollInterval{40};
// Well inside the 20 s rule, so that a late renewal or two still keeps the lock fresh.
inline constexpr std::chrono::seconds kLockRefreshInterval{4};
// How long a release waits for the renewing thread to end; one stuck in a file-system call is
// left to end by itself.
inline constexpr std::chrono::seconds kLockRefreshJoinBound{2};

class LockRefresher;

struct LockError {
  enum class Kind { kBusy, kFileError };
  Kind kind = Kind::kBusy;
  std::string text;  // the filesystem failure for FileError
};

// A held device lock; the lock file is removed once, by release() or when the guard ends. While
// held, a thread of the guard's own renews the file's last-write time every
// kLockRefreshInterval, as long as the file at the path is still the one this guard created.
class DeviceLockGuard {
 public:
  // `file` is the lock file as created, kept open while the lock is held (empty: none kept).
  DeviceLockGuard(std::filesystem::path lock_path, std::optional<platform::FileIdentity> identity,
                  platform::File file = {});
  DeviceLockGuard(DeviceLockGuard&& other) noexcept;
  DeviceLockGuard& operator=(DeviceLockGuard&& other) noexcept;
  DeviceLockGuard(const DeviceLockGuard&) = delete;
  DeviceLockGuard& operator=(const DeviceLockGuard&) = delete;
  ~DeviceLockGuard();

  // Removes the lock file if this guard still holds it, and only while the file there is the
  // one this guard created (the same device and inode, or file index, whatever its times say):
  // after a takeover the file belongs to the new holder.
  void release();
  bool held() const { return held_; }
  // True while this guard holds the lock and the file at the lock path is still the one it
  // created; renews the file's time on the way. A holder asks just before it changes the shared
  // record, and changes nothing when the answer is false: another process has the lock then.
  bool still_own();
  const std::filesystem::path& lock_path() const { return lock_path_; }

 private:
  std::filesystem::path lock_path_;
  std::optional<platform::FileIdentity> identity_;  // none when it could not be read after creation
  // Open while held where that keeps its inode from going to a later file (POSIX).
  platform::File file_;
  std::unique_ptr<LockRefresher> refresher_;  // none when not held or when its thread did not start
  bool held_ = false;
};

// Takes the lock in `dir` (created with its parents), waiting about `wait` at most while a
// fresh lock stands there, polling every 40 ms. A stale lock is broken and the lock tried again
// at once; a stale one that cannot be deleted (a directory in its place, a folder that refuses
// the deletion) counts as held, so the wait keeps its bound and its pause and ends in Busy.
platform::Result<DeviceLockGuard, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                                 std::chrono::nanoseconds wait);

// True when a lock written at `last_write_ticks` is older than 20 s at `now_ticks`; a lock from
// the future is never stale.
bool is_stale_lock(int64_t now_ticks, int64_t last_write_ticks);

}  // namespace velka::signin
