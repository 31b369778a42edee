#include "shared-signin/src/device_lock.h"

#include <string>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "shared-signin/src/record_dir.h"

namespace velka::signin {

namespace {

std::filesystem::path guard_path_for(const std::filesystem::path& lock_path) {
  return lock_path.parent_path() / kStaleGuardFileName;
}

// Breaks the lock at `lock_path` when it is stale. The judgement is made again under the guard
// and the file is deleted only when it is still the one judged, so a lock that another of our
// processes has just broken and taken anew is never deleted by a second waiter.
void break_if_stale(const std::filesystem::path& lock_path, const platform::FileIdentity& judged) {
  auto guard = platform::ExclusiveFileLock::acquire(guard_path_for(lock_path));
  // Without the guard the identity test below still spares a lock taken since the judgement,
  // leaving only the narrow window that older shells have anyway.
  auto current = platform::file_identity(lock_path);
  if (!current || !(current.value() == judged)) return;
  (void)platform::delete_file(lock_path);
}

}  // namespace

bool is_stale_lock(int64_t now_ticks, int64_t last_write_ticks) {
  return now_ticks - last_write_ticks > kStaleLockTicks;
}

DeviceLockGuard::DeviceLockGuard(std::filesystem::path lock_path,
                                 std::optional<platform::FileIdentity> identity)
    : lock_path_(std::move(lock_path)), identity_(identity), held_(true) {}

DeviceLockGuard::DeviceLockGuard(DeviceLockGuard&& other) noexcept
    : lock_path_(std::move(other.lock_path_)),
      identity_(other.identity_),
      held_(std::exchange(other.held_, false)) {}

DeviceLockGuard& DeviceLockGuard::operator=(DeviceLockGuard&& other) noexcept {
  if (this != &other) {
    release();
    lock_path_ = std::move(other.lock_path_);
    identity_ = other.identity_;
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

DeviceLockGuard::~DeviceLockGuard() {
  release();
}

void DeviceLockGuard::release() {
  if (!held_) return;
  held_ = false;
  if (!identity_) {
    (void)platform::delete_file(lock_path_);
    return;
  }
  // The same guard as the stale test, so that no waiter breaks this lock and takes it anew
  // between the identity test and the deletion.
  auto guard = platform::ExclusiveFileLock::acquire(guard_path_for(lock_path_));
  auto current = platform::file_identity(lock_path_);
  if (current && current.value() == *identity_) (void)platform::delete_file(lock_path_);
}

Expected<DeviceLockGuard, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                         std::chrono::nanoseconds wait) {
  if (auto made = prepare_record_dir(dir); !made) {
    return unexpected(LockError{LockError::Kind::FileError, made.error().text});
  }
  const std::filesystem::path lock_path = dir / kDeviceLockFileName;
  const platform::MonotonicTime start = platform::monotonic_now();
  for (;;) {
    auto created = platform::create_exclusive(lock_path, platform::Links::Refuse);
    if (created) {
      platform::File file = std::move(created.value());
      const std::string pid = std::to_string(platform::current_process_id()) + "\n";
      (void)platform::write_bytes(file, pid);
      // Read after the write: the holder never touches the file again, so this last-write time
      // stays the file's own until a takeover replaces the file.
      auto identity = platform::file_identity(file);
      file.close();
      return DeviceLockGuard(lock_path, identity ? std::optional(identity.value()) : std::nullopt);
    }
    if (!created.error().already_exists()) {
      return unexpected(LockError{LockError::Kind::FileError, created.error().text});
    }
    if (auto judged = platform::file_identity(lock_path); judged) {
      if (is_stale_lock(platform::system_time_now(), judged->last_write_ticks)) {
        break_if_stale(lock_path, judged.value());
        continue;
      }
    }
    if (platform::monotonic_now() - start >= wait) {
      return unexpected(LockError{LockError::Kind::Busy, {}});
    }
    platform::sleep_for(kLockPollInterval);
  }
}

}  // namespace velka::signin
