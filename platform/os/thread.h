// Operating-system threads with an optional name and stack size.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/os/result.h"

namespace velka::platform {

struct ThreadOptions {
  std::string name;       // empty: unnamed; longer names are cut to what the system keeps
  size_t stack_size = 0;  // 0: the system's default
};

class Thread {
 public:
  Thread() = default;
  Thread(Thread&&) noexcept;
  // A thread the target still holds is detached first, so its resources are freed when it ends.
  Thread& operator=(Thread&&) noexcept;
  ~Thread();  // a thread neither joined nor detached is detached

  Result<void> join();
  void detach();

  struct Handle;

 private:
  friend Result<Thread> start_thread(std::function<void()>, const ThreadOptions&);
  std::unique_ptr<Handle> handle_;
};

Result<Thread> start_thread(std::function<void()> body, const ThreadOptions& options = {});
inline Result<void> join_thread(Thread& thread) {
  return thread.join();
}

}  // namespace velka::platform
