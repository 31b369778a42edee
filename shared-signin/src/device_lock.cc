#include "shared-signin/src/device_lock.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "platform/os/thread.h"
#include "shared-signin/src/record_dir.h"

namespace velka::signin {

using platform::Result;
using platform::unexpected;

namespace {

std::filesystem::path guard_path_for(const std::filesystem::path& lock_path) {
  return lock_path.parent_path() / kStaleGuardFileName;
}

// Breaks the lock at `lock_path` when it is stale. The judgement is made again under the guard
// and the file is deleted only when it is still the one judged, last-write time included, so
// neither a lock that another of our processes has just broken and taken anew nor one whose
// holder has renewed it since is deleted. True when the judged file is gone, so that the lock
// may be tried again at once; false when it still stands (it could not be deleted), another
// file stands there now, or the guard stayed another's for all of kStaleGuardWait.
bool break_if_stale(const std::filesystem::path& lock_path, const platform::FileIdentity& judged) {
  auto guard = platform::ExclusiveFileLock::acquire(guard_path_for(lock_path), kStaleGuardWait);
  // Another of our processes keeps the guard past the wait: the lock counts as held for now.
  if (guard && !guard.value()) return false;
  // Without the guard (one that cannot be made) the identity test below still spares a lock
  // taken since the judgement, leaving only the narrow window that older shells have anyway.
  auto current = platform::file_identity(lock_path);
  if (!current) return current.error().not_found();
  if (!(current.value() == judged)) return false;
  auto deleted = platform::delete_file(lock_path);
  return deleted.ok() || deleted.error().not_found();
}

}  // namespace

// The thread that renews a held lock's last-write time. Its state is shared with the thread, so
// that a thread left behind by a bounded stop still finds it.
class LockRefresher {
 public:
  static std::unique_ptr<LockRefresher> start(const std::filesystem::path& lock_path,
                                              const platform::FileIdentity& identity) {
    auto refresher = std::unique_ptr<LockRefresher>(new LockRefresher());
    auto thread = platform::start_thread(
        [state = refresher->state_, lock_path, identity] { run(*state, lock_path, identity); },
        {.name = "lock-renew"});
    if (!thread) return nullptr;  // the lock still works, only without renewal
    refresher->thread_.emplace(std::move(thread.value()));
    return refresher;
  }

  // Ends the renewal, waiting at most kLockRefreshJoinBound for the thread.
  void stop() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->stopping = true;
    state_->changed.notify_all();
    const bool ended =
        state_->changed.wait_for(lock, kLockRefreshJoinBound, [&] { return state_->finished; });
    lock.unlock();
    if (ended) {
      (void)thread_->join();
    } else {
      thread_->detach();
    }
  }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool finished = false;
  };

  LockRefresher() : state_(std::make_shared<State>()) {}

  static void run(State& state, const std::filesystem::path& lock_path,
                  const platform::FileIdentity& identity) {
    std::unique_lock<std::mutex> lock(state.mutex);
    while (!state.changed.wait_for(lock, kLockRefreshInterval, [&] { return state.stopping; })) {
      lock.unlock();
      auto renewed = platform::touch_if_same_file(lock_path, identity);
      lock.lock();
      // Another file, or none, at the path: the lock is lost and there is nothing to renew.
      if (renewed && !renewed.value()) break;
    }
    state.finished = true;
    state.changed.notify_all();
  }

  std::shared_ptr<State> state_;
  std::optional<platform::Thread> thread_;  // set once started
};

bool is_stale_lock(int64_t now_ticks, int64_t last_write_ticks) {
  return now_ticks - last_write_ticks > kStaleLockTicks;
}

DeviceLockGuard::DeviceLockGuard(std::filesystem::path lock_path,
                                 std::optional<platform::FileIdentity> identity,
                                 platform::File file)
    : lock_path_(std::move(lock_path)),
      identity_(identity),
      file_(std::move(file)),
      refresher_(identity ? LockRefresher::start(lock_path_, *identity) : nullptr),
      held_(true) {}

DeviceLockGuard::DeviceLockGuard(DeviceLockGuard&& other) noexcept
    : lock_path_(std::move(other.lock_path_)),
      identity_(other.identity_),
      file_(std::move(other.file_)),
      refresher_(std::move(other.refresher_)),
      held_(std::exchange(other.held_, false)) {}

DeviceLockGuard& DeviceLockGuard::operator=(DeviceLockGuard&& other) noexcept {
  if (this != &other) {
    release();
    lock_path_ = std::move(other.lock_path_);
    identity_ = other.identity_;
    file_ = std::move(other.file_);
    refresher_ = std::move(other.refresher_);
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

DeviceLockGuard::~DeviceLockGuard() {
  release();
}

bool DeviceLockGuard::still_own() {
  if (!held_) return false;
  if (!identity_) return true;  // nothing to tell it by; the file was ours when created
  auto renewed = platform::touch_if_same_file(lock_path_, *identity_);
  if (renewed) return renewed.value();
  // The time could not be set; which file stands there still decides.
  auto current = platform::file_identity(lock_path_);
  return current && current->same_file(*identity_);
}

void DeviceLockGuard::release() {
  if (!held_) return;
  held_ = false;
  if (refresher_) {
    refresher_->stop();
    refresher_.reset();
  }
  if (!identity_) {
    (void)platform::delete_file(lock_path_);
    return;
  }
  {
    // The same guard as the stale test, so that no waiter breaks this lock and takes it anew
    // between the identity test and the deletion.
    // Bounded: without the guard the test below still spares a peer's lock but for a narrow
    // window, where a stopped holder of the guard would hold this release for ever.
    auto guard = platform::ExclusiveFileLock::acquire(guard_path_for(lock_path_), kStaleGuardWait);
    auto current = platform::file_identity(lock_path_);
    if (current && current->same_file(*identity_)) (void)platform::delete_file(lock_path_);
  }
  // Closed only now: until the test above the open file keeps its inode from a later file.
  file_.close();
}

Result<DeviceLockGuard, LockError> acquire_device_lock(const std::filesystem::path& dir,
                                                       std::chrono::nanoseconds wait) {
  if (auto made = prepare_record_dir(dir); !made) {
    return unexpected(LockError{LockError::Kind::kFileError, made.error().text});
  }
  const std::filesystem::path lock_path = dir / kDeviceLockFileName;
  const platform::MonotonicTime start = platform::monotonic_now();
  for (;;) {
    auto created = platform::create_exclusive(lock_path, platform::Links::kRefuse);
    if (created) {
      platform::File file = std::move(created.value());
      const std::string pid = std::to_string(platform::current_process_id()) + "\n";
      (void)platform::write_bytes(file, pid);
      auto identity = platform::file_identity(file);
      // Kept open while held where that is harmless: an open file keeps its inode from going to
      // a later file, so no identity test can take a peer's new lock for this one. Where a file
      // deleted while open keeps its name from a peer's new lock, it is closed at once; file
      // ids there are not reused anyway.
      if (platform::kDeletedOpenFileKeepsItsName) file.close();
      return DeviceLockGuard(lock_path, identity ? std::optional(identity.value()) : std::nullopt,
                             std::move(file));
    }
    if (!created.error().already_exists()) {
      return unexpected(LockError{LockError::Kind::kFileError, created.error().text});
    }
    if (auto judged = platform::file_identity(lock_path); judged) {
      if (is_stale_lock(platform::system_time_now(), judged->last_write_ticks) &&
          break_if_stale(lock_path, judged.value())) {
        continue;
      }
      // A stale lock that is still there counts as held, so this loop keeps its bound.
    }
    if (platform::monotonic_now() - start >= wait) {
      return unexpected(LockError{LockError::Kind::kBusy, {}});
    }
    platform::sleep_for(kLockPollInterval);
  }
}

}  // namespace velka::signin
