#include "platform/runtime/blocking_pool.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/os/process.h"

namespace velka::platform {
namespace {

void run_job_or_die(const std::function<void()>& run) {
  try {
    run();
  } catch (const std::exception& e) {
    fatal_error(std::string("blocking job failed: ") + e.what());
  } catch (...) {
    fatal_error("blocking job failed");
  }
}

}  // namespace

BlockingPool::BlockingPool() : BlockingPool(Options{}) {}

BlockingPool::BlockingPool(Options options) : options_(std::move(options)) {
  if (!options_.start_thread) {
    options_.start_thread = [name = options_.thread_name](std::function<void()> body) {
      return velka::platform::start_thread(std::move(body), ThreadOptions{name, 0});
    };
  }
  if (options_.max_threads == 0) options_.max_threads = 1;
}

BlockingPool::~BlockingPool() {
  shutdown();
}

void BlockingPool::shutdown() {
  std::deque<Job> dropped;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    dropped.swap(queue_);
  }
  wake_.notify_all();
  for (auto& job : dropped) job.done();
  std::unique_lock lock(mutex_);
  threads_gone_.wait(lock, [this] { return threads_ == 0; });
}

size_t BlockingPool::thread_count() {
  std::lock_guard lock(mutex_);
  return threads_;
}

void BlockingPool::submit(std::function<void()> run, std::function<void()> done) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    lock.unlock();
    done();
    return;
  }
  queue_.push_back(Job{std::move(run), std::move(done)});
  // An idle thread stays counted until it wakes, so several jobs submitted at once could all be
  // handed to one idle thread and wait behind each other: wake one only while enough are idle.
  if (idle_ >= queue_.size()) {
    lock.unlock();
    wake_.notify_one();
    return;
  }
  if (threads_ >= options_.max_threads) return;  // waits for a busy thread to come free

  ++threads_;
  lock.unlock();
  auto thread = options_.start_thread([this] { run_thread(); });
  if (thread) {
    thread->detach();
    return;
  }
  // No new thread. Queued jobs still run if another thread is left to take them; with none left
  // they are ended unrun, so that no waiter hangs for ever.
  std::deque<Job> dropped;
  lock.lock();
  --threads_;
  if (threads_ == 0) dropped.swap(queue_);
  lock.unlock();
  threads_gone_.notify_all();
  for (auto& job : dropped) job.done();
}

void BlockingPool::run_thread() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty()) {
      if (stopping_) break;
      ++idle_;
      const bool woken = wake_.wait_for(lock, options_.keep_alive,
                                        [this] { return stopping_ || !queue_.empty(); });
      --idle_;
      if (!woken) break;  // kept alive long enough without work
      continue;
    }
    Job job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    run_job_or_die(job.run);
    job.done();
    lock.lock();
  }
  --threads_;
  // Notified under the lock: once it is released the pool may be gone.
  threads_gone_.notify_all();
}

BlockingPool& blocking_pool() {
  static BlockingPool* const pool = new BlockingPool();
  return *pool;
}

}  // namespace velka::platform
