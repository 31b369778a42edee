// The pool for blocking jobs (credential store, network, files): at most 512 threads, made as jobs
// arrive and ended after a while without work. A task waits for a job with
//   std::optional<R> r = co_await run_on_blocking_pool([...] { return work(); });
// and gets no result when the pool ends the job without running it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/os/result.h"
#include "platform/os/thread.h"
#include "platform/runtime/task_runtime.h"

namespace velka::platform {

class BlockingPool {
 public:
  using ThreadStarter = std::function<Result<Thread>(std::function<void()>)>;

  struct Options {
    size_t max_threads = 512;
    std::chrono::milliseconds keep_alive{10'000};
    std::string thread_name = "velka-blocking";
    // How a pool thread is made; tests put a failing one here.
    ThreadStarter start_thread;
  };

  BlockingPool();
  explicit BlockingPool(Options options);
  // Ends every job still waiting without running it, then waits for the running ones.
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  // Runs `run` on a pool thread, then `done`. When the pool cannot run the job (no thread can be
  // made and none is left, or the pool is shutting down), only `done` is called. A failure thrown
  // by `run` is a fatal error of the process.
  void submit(std::function<void()> run, std::function<void()> done);
  void shutdown();

  size_t thread_count();

 private:
  struct Job {
    std::function<void()> run;
    std::function<void()> done;
  };
  void run_thread();

  Options options_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable threads_gone_;
  std::deque<Job> queue_;
  size_t threads_ = 0;
  size_t idle_ = 0;
  bool stopping_ = false;
};

// The process's pool, made on first use; never destroyed.
BlockingPool& blocking_pool();

namespace detail {

template <typename R>
struct JobOutcome {
  std::optional<R> value;
  void run(std::function<R()>& job) { value.emplace(job()); }
  std::optional<R> take() { return std::move(value); }
};

// A job without a value answers whether it ran.
template <>
struct JobOutcome<void> {
  bool ran = false;
  void run(std::function<void()>& job) {
    job();
    ran = true;
  }
  bool take() { return ran; }
};

}  // namespace detail

// Awaitable of one blocking job. The awaiting task resumes on its own runtime's workers (inline on
// the pool thread when it was not running on a runtime).
template <typename R>
class BlockingJob {
 public:
  BlockingJob(BlockingPool& pool, std::function<R()> job)
      : pool_(pool), state_(std::make_shared<State>()) {
    state_->job = std::move(job);
  }

  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> waiter) {
    // Once submitted the job may finish and resume the waiter, which frees this awaitable:
    // nothing of `this` is touched after submit.
    auto state = state_;
    TaskRuntime* resume_on = TaskRuntime::current();
    pool_.submit([state] { state->outcome.run(state->job); },
                 [state, waiter, resume_on] {
                   state->job = nullptr;
                   if (resume_on) {
                     resume_on->post(waiter);
                   } else {
                     waiter.resume();
                   }
                 });
  }
  auto await_resume() { return state_->outcome.take(); }

 private:
  struct State {
    std::function<R()> job;
    detail::JobOutcome<R> outcome;
  };
  BlockingPool& pool_;
  std::shared_ptr<State> state_;
};

template <typename F>
auto run_on_blocking_pool(BlockingPool& pool, F job) {
  using R = std::invoke_result_t<F&>;
  return BlockingJob<R>(pool, std::function<R()>(std::move(job)));
}

template <typename F>
auto run_on_blocking_pool(F job) {
  return run_on_blocking_pool(blocking_pool(), std::move(job));
}

}  // namespace velka::platform
