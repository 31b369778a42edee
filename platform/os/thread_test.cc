/*
 * Runs real threads to check naming, stack size, creation errors and the handing over of handles.
 * Joined threads are waited for with join; detached ones can't be, so those tests poll an atomic
 * for a bounded time.
 */
#include "platform/os/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>

#include "platform/os/clock.h"

namespace velka::platform {
namespace {

TEST(Thread, NameAndStackSizeAreApplied) {
  std::string name;
  size_t stack = 0;
  // The body writes plain locals. They are read only after join_thread, which orders the writes
  // before the reads.
  auto thread = start_thread(
      [&] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        pthread_attr_t attr;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstacksize(&attr, &stack);
        pthread_attr_destroy(&attr);
      },
      {"velka-context-builder", 8u << 20});
  ASSERT_TRUE(thread.ok());
  ASSERT_TRUE(join_thread(*thread).ok());
  EXPECT_EQ(name, "velka-context-b");  // cut to what Linux keeps
  EXPECT_GE(stack, 8u << 20);
  EXPECT_FALSE(thread->join().ok());  // joined already
}

TEST(Thread, ImpossibleStackIsAnErrorNotACrash) {
  // One byte is below the least stack size pthreads accepts, so pthread_attr_setstacksize refuses
  // it with EINVAL (22) and no thread is created.
  auto thread = start_thread([] {}, {"", 1});
  ASSERT_FALSE(thread.ok());
  EXPECT_EQ(thread.error().text, "Invalid argument (os error 22)");
  // Accepted by the attributes, refused when the thread is made (no room for 64 TiB of stack).
  std::atomic<bool> ran{false};
  auto unmade = start_thread([&] { ran = true; }, {"", size_t{1} << 46});
  ASSERT_FALSE(unmade.ok());
  EXPECT_FALSE(ran);
}

TEST(Thread, MovedHandleJoinsItsThread) {
  std::atomic<int> ran{0};
  auto first = start_thread([&] { ++ran; });
  auto second = start_thread([&] { ++ran; });
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  Thread kept = std::move(*first);
  kept = std::move(*second);  // the first thread is detached, not leaked
  EXPECT_TRUE(kept.join().ok());
  // `first` still holds a Thread, but its handle was moved into `kept`, so there is nothing to
  // join.
  EXPECT_FALSE(first->join().ok());
  // Waits for the detached thread, for 1000 sleeps of 5 ms, about five seconds; the atomic counter
  // must outlive it.
  for (int i = 0; i < 1000 && ran < 2; ++i) sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(ran, 2);
}

TEST(Thread, DetachedThreadRunsToTheEnd) {
  std::atomic<bool> done{false};
  {
    auto thread = start_thread([&] { done = true; });
    ASSERT_TRUE(thread.ok());
  }  // detached here
  for (int i = 0; i < 1000 && !done; ++i) sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace velka::platform
