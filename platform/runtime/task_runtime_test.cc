/*
 * Checks where tasks and posted closures run, using small local runtimes and, for the last two
 * tests, the process's own. Each result crosses threads through a promise or an atomic. Waits are
 * bounded where a missing worker could otherwise block the test for ever.
 */
#include "platform/runtime/task_runtime.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace velka::platform {
namespace {

using namespace std::chrono_literals;

// The pointed-to flag is written before the promise is set, so the test may read it once the
// future is ready.
Task record_worker(std::promise<std::thread::id> seen, TaskRuntime* expected_runtime,
                   std::atomic<bool>* on_runtime) {
  *on_runtime = TaskRuntime::current() == expected_runtime;
  seen.set_value(std::this_thread::get_id());
  co_return;
}

TEST(TaskRuntimeTest, StartedTaskRunsOnAWorkerOfItsRuntime) {
  TaskRuntime runtime(2, "test-task");
  std::promise<std::thread::id> seen;
  auto future = seen.get_future();
  std::atomic<bool> on_runtime{false};
  runtime.start(record_worker(std::move(seen), &runtime, &on_runtime));
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_NE(future.get(), std::this_thread::get_id());
  EXPECT_TRUE(on_runtime);
  EXPECT_EQ(TaskRuntime::current(), nullptr);
}

// The co_return makes this a coroutine: calling it only builds a suspended frame, and the
// increment waits for a first resume.
Task never_started(std::atomic<int>* runs) {
  ++*runs;
  co_return;
}

// The inner scope destroys the Task while it still owns its frame, which frees the frame without
// running the body.
TEST(TaskRuntimeTest, TaskNotHandedOverNeverRuns) {
  std::atomic<int> runs{0};
  { Task task = never_started(&runs); }
  EXPECT_EQ(runs, 0);
}

TEST(TaskRuntimeTest, WorkersRunPostsInParallel) {
  // Two posts that each wait for the other can only both finish on two workers.
  TaskRuntime runtime(2, "test-task");
  std::promise<void> a_in, b_in;
  auto a_seen = a_in.get_future().share();
  auto b_seen = b_in.get_future().share();
  std::promise<bool> a_done, b_done;
  auto a_ok = a_done.get_future();
  auto b_ok = b_done.get_future();
  runtime.post([&] {
    a_in.set_value();
    // On a single worker the first post would use up its 10 s before the second began, and report
    // false.
    a_done.set_value(b_seen.wait_for(10s) == std::future_status::ready);
  });
  runtime.post([&] {
    b_in.set_value();
    b_done.set_value(a_seen.wait_for(10s) == std::future_status::ready);
  });
  EXPECT_TRUE(a_ok.get());
  EXPECT_TRUE(b_ok.get());
}

TEST(TaskRuntimeTest, PlainClosureRunsOnTheProcessRuntime) {
  // A move-only closure, like one that owns a command call and its responder.
  auto owned = std::make_unique<int>(7);
  std::promise<int> seen;
  auto future = seen.get_future();
  // std::function needs a copyable target, which this closure is not; start_task gets round that
  // by sharing it through a shared_ptr.
  start_task([owned = std::move(owned), seen = std::move(seen)]() mutable {
    seen.set_value(TaskRuntime::current() == &task_runtime() ? *owned : -1);
  });
  ASSERT_EQ(future.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(future.get(), 7);
}

TEST(TaskRuntimeTest, ProcessRuntimeHasOneWorkerPerLogicalProcessor) {
  const unsigned logical = std::thread::hardware_concurrency();
  EXPECT_EQ(task_runtime().worker_count(), logical == 0 ? 1u : logical);
  // Repeated calls must return the same instance.
  EXPECT_EQ(&task_runtime(), &task_runtime());
}

}  // namespace
}  // namespace velka::platform
