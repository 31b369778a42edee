// The device lock: one process at a time changes the shared record. It is the file
// `device.lock` in the record directory, created exclusively and holding the holder's process id;
// one older than 20 s is stale and may be broken. The maker's other shells use the same file.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/file_lock.h"
#include "shared-signin/src/expected.h"

namespace velka::signin {

inline constexpr const char* kDeviceLockFileName = "device.lock";
// Our processes take an OS lock on this file while they judge and break a stale lock, so that
// two of them can never both break one and then each other's. Older shells do not know it.
inline constexpr const char* kStaleGuardFileName = "device.lock.guard";
inline constexpr int64_t kStaleLockTicks = 200'000'000;  // 20 s in 100-ns ticks
inline constexpr std::chrono::milliseconds kLockPollInterval{40};

struct LockError {
  enum class Kind { Busy, FileError };
  Kind kind = Kind::Busy;
  std::string text;  // the filesystem failure for FileError
};

// A held device lock; the lock file is removed once, by release() or when the guard ends.
class DeviceLockGuard {
 public:
  DeviceLockGuard(std::filesystem::path lock_path, std::optional<platform::FileIdentity> identity);
  DeviceLockGuard(DeviceLockGuard&& other) noexcept;
  DeviceLockGuard& operator=(DeviceLockGuard&& other) noexcept;
  DeviceLockGuard(const DeviceLockGuard&) = delete;
  DeviceLockGuard& operator=(const DeviceLockGuard&) = delete;
  ~DeviceLockGuard();

  // Removes the lock file if this guard still holds it, and only while the file there is the
  // one this guard created: after a takeover the file belongs to the new holder.
  void release();
  bool held() const { return held_; }
  const std::filesystem::path& lock_path() const { return lock_path_; }

 private:
  std::filesystem::path lock_path_;
  std::optional<platform::FileIdentity> identity_;  // none when it could not be read after creation
  bool held_ = false;
};

// Takes the lock in `dir` (created with its parents), waiting about `wait` at most while a
// fresh lock stands there, polling every 40 ms.
Expected<DeviceLockGuard, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds wait);

// True when a lock written at `last_write_ticks` is older than 20 s at `now_ticks`; a lock from
// the future is never stale.
bool is_stale_lock(int64_t now_ticks, int64_t last_write_ticks);

}  // namespace velka::signin
