/*
 * Drives the pool directly through submit and through tasks that co_await a job. Results come back
 * through promises and atomics, because jobs, callbacks and resumed tasks run on other threads
 * than the test body. Where a task is involved, the runtime is declared before the pool, so the
 * pool is destroyed first and waits for its threads while the runtime they post to still exists.
 */
#include "platform/runtime/blocking_pool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace velka::platform {
namespace {

using namespace std::chrono_literals;

// What the task saw, handed to the test thread as one value.
struct Seen {
  std::optional<std::string> value;
  bool resumed_on_runtime = false;
};

// The current runtime is read after the co_await, so it describes the thread that resumed the
// task, not the one that started it. The pool is held by pointer and must outlive the task.
Task await_job(BlockingPool* pool, std::function<std::string()> job, std::promise<Seen> out) {
  Seen seen;
  seen.value = co_await run_on_blocking_pool(*pool, job);
  seen.resumed_on_runtime = TaskRuntime::current() != nullptr;
  out.set_value(seen);
}

TEST(BlockingPoolTest, TaskGetsTheJobsValueAndResumesOnItsRuntime) {
  TaskRuntime runtime(1, "test-task");
  BlockingPool pool;
  std::promise<Seen> out;
  auto future = out.get_future();
  // Starts true, so the check below also fails if the job never runs.
  std::atomic<bool> ran_on_runtime{true};
  runtime.start(await_job(
      &pool,
      [&] {
        ran_on_runtime = TaskRuntime::current() != nullptr;
        return std::string("done");
      },
      std::move(out)));
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  Seen seen = future.get();
  EXPECT_EQ(seen.value, "done");
  EXPECT_TRUE(seen.resumed_on_runtime);
  EXPECT_FALSE(ran_on_runtime) << "a blocking job must not hold a task worker";
}

TEST(BlockingPoolTest, NoResultWhenNoThreadCanBeMade) {
  TaskRuntime runtime(1, "test-task");
  BlockingPool::Options options;
  // With this starter, submit takes back its thread count, finds no thread left and calls only
  // done. The outcome is never filled, so the task receives nullopt.
  options.start_thread = [](std::function<void()>) -> Result<Thread> {
    return Error::message("Resource temporarily unavailable (os error 11)");
  };
  BlockingPool pool(options);
  std::promise<Seen> out;
  auto future = out.get_future();
  std::atomic<bool> ran{false};
  runtime.start(await_job(
      &pool,
      [&] {
        ran = true;
        return std::string("never");
      },
      std::move(out)));
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get().value, std::nullopt);
  EXPECT_FALSE(ran);
  EXPECT_EQ(pool.thread_count(), 0u);
}

TEST(BlockingPoolTest, JobsWaitingAtShutdownEndWithoutRunning) {
  BlockingPool::Options options;
  // One thread forces the second job to stay in the queue while the first blocks.
  options.max_threads = 1;
  BlockingPool pool(options);
  std::promise<void> release;
  auto released = release.get_future().share();
  std::promise<void> first_started;
  std::atomic<int> runs{0};
  std::atomic<int> dones{0};
  pool.submit(
      [&] {
        ++runs;
        first_started.set_value();
        released.wait();
      },
      [&] { ++dones; });
  // Once the first job has started it is off the queue, so shutdown can drop only the second.
  first_started.get_future().wait();
  pool.submit([&] { ++runs; }, [&] { ++dones; });  // queued behind the only thread
  // shutdown blocks until the busy job ends, and that job waits for the release below, so calling
  // it on this thread would deadlock.
  std::thread stopper([&] { pool.shutdown(); });
  // The queued job is dropped before the busy one is let go.
  while (dones.load() == 0) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(runs, 1);
  release.set_value();
  stopper.join();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(dones, 2);
  // After shutdown nothing runs.
  bool done_called = false;
  // A stopped pool calls done inside submit, on this thread, so a plain bool is enough.
  pool.submit([&] { ++runs; }, [&] { done_called = true; });
  EXPECT_TRUE(done_called);
  EXPECT_EQ(runs, 1);
}

TEST(BlockingPoolTest, NeverMoreThreadsThanTheLimit) {
  BlockingPool::Options options;
  options.max_threads = 3;
  BlockingPool pool(options);
  std::atomic<int> running{0};
  std::atomic<int> peak{0};
  std::atomic<int> finished{0};
  for (int i = 0; i < 12; ++i) {
    pool.submit(
        [&] {
          const int now = ++running;
          int seen = peak.load();
          // Raises peak to now without losing a larger value: a failed exchange reloads seen. With
          // now 3 and peak changed from 1 to 2 meanwhile, seen becomes 2 and the loop tries again.
          while (now > seen && !peak.compare_exchange_weak(seen, now)) {
          }
          std::this_thread::sleep_for(5ms);
          --running;
        },
        [&] { ++finished; });
  }
  while (finished.load() < 12) std::this_thread::sleep_for(1ms);
  EXPECT_LE(peak.load(), 3);
  // Guards against a pool that keeps within the limit by running the jobs one after another.
  EXPECT_GE(peak.load(), 2);
  EXPECT_LE(pool.thread_count(), 3u);
}

TEST(BlockingPoolTest, JobsSubmittedTogetherToAnIdleThreadRunSideBySide) {
  BlockingPool pool;
  std::promise<void> warmed;
  pool.submit([] {}, [&] { warmed.set_value(); });
  warmed.get_future().wait();
  for (int i = 0; i < 500 && pool.thread_count() != 1; ++i) std::this_thread::sleep_for(1ms);
  // The idle count cannot be read from outside, and thread_count counts idle and busy threads
  // alike, hence a pause.
  std::this_thread::sleep_for(20ms);  // let the thread go idle
  // The first job waits for the second: with both handed to the one idle thread, neither ends.
  std::promise<void> second_ran;
  auto second = second_ran.get_future().share();
  std::atomic<bool> first_saw_second{false};
  std::promise<void> both_done;
  std::atomic<int> dones{0};
  const auto done = [&] {
    // The atomic increment yields 2 to one caller only, so the promise is set once.
    if (++dones == 2) both_done.set_value();
  };
  pool.submit([&] { first_saw_second = second.wait_for(10s) == std::future_status::ready; }, done);
  pool.submit([&] { second_ran.set_value(); }, done);
  // Longer than the first job's own 10 s limit: if the jobs ran in sequence, both would still end
  // and the check below would report it.
  ASSERT_EQ(both_done.get_future().wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(first_saw_second);
}

TEST(BlockingPoolTest, IdleThreadsEndAfterTheKeepAlive) {
  BlockingPool::Options options;
  options.keep_alive = 20ms;
  BlockingPool pool(options);
  std::promise<void> done;
  pool.submit([] {}, [&] { done.set_value(); });
  done.get_future().wait();
  // Polls, since the thread leaves only after its wait times out.
  for (int i = 0; i < 500 && pool.thread_count() != 0; ++i) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(pool.thread_count(), 0u);
}

// A void job yields a bool instead of an optional: true only if it ran to its end.
Task await_void_job(BlockingPool* pool, std::promise<bool> out) {
  bool ran = co_await run_on_blocking_pool(*pool, [] {});
  out.set_value(ran);
}

TEST(BlockingPoolTest, VoidJobAnswersWhetherItRan) {
  TaskRuntime runtime(1, "test-task");
  BlockingPool pool;
  std::promise<bool> out;
  auto future = out.get_future();
  runtime.start(await_void_job(&pool, std::move(out)));
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(future.get());
}

// The statement runs in a child process. The timed wait gives the pool thread time to throw; if
// the process survived, the statement would complete and the test would fail.
TEST(BlockingPoolDeathTest, FailureInsideAJobEndsTheProcess) {
  EXPECT_DEATH(
      {
        BlockingPool pool;
        std::promise<void> never;
        pool.submit([] { throw std::runtime_error("boom"); }, [] {});
        never.get_future().wait_for(10s);
      },
      "blocking job failed: boom");
}

}  // namespace
}  // namespace velka::platform
