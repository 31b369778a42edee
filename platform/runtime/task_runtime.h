// The asynchronous runtime's workers: one thread per logical processor, started by the first task.
// Tasks are C++ coroutines (`Task`) that run on these workers and may wait for blocking jobs
// (blocking_pool.h) without holding a worker while the job runs.
#pragma once

#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/os/thread.h"

namespace velka::platform {

// A detached task. The coroutine does not run until it is handed to start_task; at its end the
// frame frees itself. Take coroutine parameters by value: a task outlives the call that made it.
// A failure thrown out of a task is a fatal error of the process.
class Task {
 public:
  struct promise_type {
    Task get_return_object() {
      return Task(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Task(Task&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  Task& operator=(Task&&) = delete;
  Task(const Task&) = delete;
  ~Task() {
    if (handle_) handle_.destroy();  // never started
  }

  // Hands the suspended coroutine over; the Task no longer owns it.
  std::coroutine_handle<> release() {
    auto handle = handle_;
    handle_ = nullptr;
    return handle;
  }

 private:
  explicit Task(std::coroutine_handle<promise_type> handle) : handle_(handle) {}
  std::coroutine_handle<promise_type> handle_;
};

class TaskRuntime {
 public:
  // `workers` threads named `thread_name`; a thread that cannot be started is a fatal error.
  TaskRuntime(size_t workers, std::string thread_name);
  // Stops the workers after the work already queued; only test instances are ever destroyed.
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  void post(std::function<void()> work);
  void post(std::coroutine_handle<> coroutine) {
    post([coroutine] { coroutine.resume(); });
  }
  void start(Task task) { post(task.release()); }
  size_t worker_count() const { return worker_count_; }

  // The runtime whose worker runs the calling thread, or none.
  static TaskRuntime* current();

 private:
  void run_worker();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable workers_gone_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  size_t worker_count_ = 0;
  size_t running_workers_ = 0;
};

// The process's runtime, made on first use with one worker per logical processor; never destroyed.
TaskRuntime& task_runtime();

// Starts a detached task on the process's runtime.
void start_task(Task task);

// Runs a plain closure as a task on the process's runtime; the closure may be move-only (it may
// own a command call and its responder).
template <typename F>
requires(std::is_invocable_v<F&> &&
         !std::is_same_v<std::decay_t<F>, Task>) void start_task(F body) {
  auto holder = std::make_shared<F>(std::move(body));
  task_runtime().post([holder] { (*holder)(); });
}

}  // namespace velka::platform
