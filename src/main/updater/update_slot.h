// The updater's application state: the download that the page is passing in, kept between the
// three update commands. The setup hook stores one empty slot; only the update commands lock it,
// all on the main thread.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <utility>

namespace velka::updater {

// The download in progress.
struct PendingDownload {
  std::filesystem::path path;  // velka-update/<cleaned name> under the temporary directory
  uint64_t total = 0;          // the size the page announced; 0 = unknown
  uint64_t received = 0;       // bytes appended so far
};

// The payload of velka://update-progress.
struct UpdateProgress {
  uint64_t received = 0;
  uint64_t total = 0;    // 0 = unknown
  int32_t percent = -1;  // -1 when the total is unknown, else 0..100
};

// A mutex around an optional PendingDownload. A holder that leaves by an exception poisons the
// slot: the download may be half updated, so every later lock is refused ("state poisoned").
class UpdateSlot {
 public:
  class Lock {
   public:
    Lock(Lock&& other) noexcept
        : slot_(std::exchange(other.slot_, nullptr)),
          lock_(std::move(other.lock_)),
          exceptions_(other.exceptions_) {}
    Lock& operator=(Lock&&) = delete;
    ~Lock() {
      if (slot_ != nullptr && std::uncaught_exceptions() > exceptions_) slot_->poisoned_ = true;
    }

    std::optional<PendingDownload>& download() { return slot_->download_; }

   private:
    friend class UpdateSlot;
    explicit Lock(UpdateSlot& slot)
        : slot_(&slot), lock_(slot.mutex_), exceptions_(std::uncaught_exceptions()) {}

    UpdateSlot* slot_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  UpdateSlot() = default;
  // Only for handing a slot that no one shares yet to the application state (put_state moves
  // its value): the content moves, the mutex is a new one.
  UpdateSlot(UpdateSlot&& other) noexcept
      : download_(std::move(other.download_)), poisoned_(other.poisoned_) {}
  UpdateSlot(const UpdateSlot&) = delete;
  UpdateSlot& operator=(const UpdateSlot&) = delete;
  UpdateSlot& operator=(UpdateSlot&&) = delete;

  // None when the slot is poisoned.
  std::optional<Lock> lock() {
    Lock held(*this);
    if (poisoned_) return std::nullopt;
    return std::optional<Lock>(std::move(held));
  }

 private:
  std::mutex mutex_;
  std::optional<PendingDownload> download_;
  bool poisoned_ = false;
};

}  // namespace velka::updater
