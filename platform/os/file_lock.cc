// The lock's ownership, alike on every system; taking and dropping it is each system's own.
#include "platform/os/file_lock.h"

#include <utility>

namespace velka::platform {

ExclusiveFileLock::ExclusiveFileLock(ExclusiveFileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

ExclusiveFileLock& ExclusiveFileLock::operator=(ExclusiveFileLock&& other) noexcept {
  if (this != &other) {
    unlock();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

ExclusiveFileLock::~ExclusiveFileLock() {
  unlock();
}

}  // namespace velka::platform
