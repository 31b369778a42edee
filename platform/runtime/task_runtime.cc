/*
 * Runs closures from one mutex-guarded queue on a fixed number of detached threads. Starting or
 * resuming a coroutine is just another closure in that queue. As detached threads cannot be
 * joined, the destructor waits until the count of running workers reaches zero.
 */
#include "platform/runtime/task_runtime.h"

#include <exception>
#include <thread>
#include <utility>

#include "platform/os/process.h"

namespace velka::platform {
namespace {

// One value per thread: set while a worker loops, null on other threads.
thread_local TaskRuntime* current_runtime = nullptr;

}  // namespace

// Runs while the exception is being handled, so a bare throw raises it again to get at its text.
void Task::promise_type::unhandled_exception() {
  std::string what = "unknown failure";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  fatal_error("asynchronous task failed: " + what);
}

TaskRuntime::TaskRuntime(size_t workers, std::string thread_name) {
  if (workers == 0) workers = 1;
  worker_count_ = workers;
  for (size_t i = 0; i < workers; ++i) {
    {
      // Counted before the thread starts: if the worker counted itself, an early destructor could
      // see zero and free the runtime under it.
      std::lock_guard lock(mutex_);
      ++running_workers_;
    }
    auto thread = start_thread([this] { run_worker(); }, ThreadOptions{thread_name, 0});
    if (!thread) fatal_error("unable to start a task worker: " + thread.error().text);
    thread->detach();
  }
}

TaskRuntime::~TaskRuntime() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  std::unique_lock lock(mutex_);
  workers_gone_.wait(lock, [this] { return running_workers_ == 0; });
}

void TaskRuntime::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

TaskRuntime* TaskRuntime::current() {
  return current_runtime;
}

void TaskRuntime::run_worker() {
  current_runtime = this;
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;  // stopping, and nothing left to do
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Runs without the lock, so the work itself may call post.
    work();
  }
  current_runtime = nullptr;
  std::lock_guard lock(mutex_);
  --running_workers_;
  // Notified under the lock: once it is released the runtime may be gone.
  workers_gone_.notify_all();
}

TaskRuntime& task_runtime() {
  // Never destroyed: detached tasks may still run while the process ends.
  static TaskRuntime* const runtime = [] {
    // The library may answer 0 when the number is unknown.
    const unsigned logical = std::thread::hardware_concurrency();
    return new TaskRuntime(logical == 0 ? 1 : logical, "velka-task");
  }();
  return *runtime;
}

void start_task(Task task) {
  task_runtime().start(std::move(task));
}

}  // namespace velka::platform
