#include "shared-signin/src/device_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "shared-signin/src/test_dir.h"

namespace velka::signin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Sets the last-write time of `path` to the wall clock plus `offset` (negative: in the past).
// The shift is measured against the clock that the lock reads, system_time_now. The C++ library
// may set the time in whole seconds (mingw-w64's does), making the file up to a second older.
void set_age(const std::filesystem::path& path, std::chrono::nanoseconds offset) {
  auto info = platform::file_info(path);
  ASSERT_TRUE(info.ok());
  const int64_t wanted_ticks = platform::system_time_now() + offset.count() / 100;
  const std::chrono::nanoseconds shift((wanted_ticks - info->last_write_ticks) * 100);
  std::error_code ec;
  const auto current = std::filesystem::last_write_time(path, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::filesystem::last_write_time(
      path, current + std::chrono::duration_cast<std::filesystem::file_time_type::duration>(shift),
      ec);
  ASSERT_FALSE(ec) << ec.message();
}

// A lock file left by some other holder.
std::filesystem::path plant_lock(const TestDir& dir, std::chrono::nanoseconds offset) {
  const auto path = dir.path() / "device.lock";
  write_file(path, "424242\n");
  set_age(path, offset);
  return path;
}

double elapsed_s(platform::MonotonicTime start) {
  return std::chrono::duration<double>(platform::monotonic_now() - start).count();
}

TEST(StaleRule, TwentySecondsExactlyIsNotStale) {
  const int64_t now = 1'000'000'000'000;
  EXPECT_FALSE(is_stale_lock(now, now));
  EXPECT_FALSE(is_stale_lock(now, now - 200'000'000));
  EXPECT_TRUE(is_stale_lock(now, now - 200'000'001));
  EXPECT_FALSE(is_stale_lock(now, now + 1));  // from the future
  EXPECT_FALSE(is_stale_lock(now, now + 10'000'000'000));
}

TEST(DeviceLock, TakesWritesPidAndReleasesOnce) {
  TestDir dir;
  const auto nested = dir.path() / "x" / "y";
  auto lock = acquire_device_lock(nested, seconds(0));
  ASSERT_TRUE(lock);
  const auto path = nested / "device.lock";
  EXPECT_EQ(lock->lock_path(), path);
  EXPECT_TRUE(lock->held());
  EXPECT_EQ(read_file(path), std::to_string(platform::current_process_id()) + "\n");

  lock->release();
  EXPECT_FALSE(lock->held());
  EXPECT_FALSE(std::filesystem::exists(path));
  // A second release and the end of the guard touch nothing, even a file made since.
  write_file(path, "1\n");
  lock->release();
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST(DeviceLock, GuardEndReleasesAndMoveKeepsOneOwner) {
  TestDir dir;
  const auto path = dir.path() / "device.lock";
  {
    auto lock = acquire_device_lock(dir.path(), seconds(0));
    ASSERT_TRUE(lock);
    DeviceLockGuard moved = std::move(lock.value());
    EXPECT_TRUE(moved.held());
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(DeviceLock, ReleaseOfRemovedFileIsSilent) {
  TestDir dir;
  auto lock = acquire_device_lock(dir.path(), seconds(0));
  ASSERT_TRUE(lock);
  std::filesystem::remove(dir.path() / "device.lock");
  lock->release();
  EXPECT_FALSE(lock->held());
}

TEST(DeviceLock, FreshLockIsBusyAfterTheWait) {
  TestDir dir;
  const auto path = plant_lock(dir, -seconds(18));  // fresh even when set a second older
  const auto start = platform::monotonic_now();
  auto lock = acquire_device_lock(dir.path(), milliseconds(300));
  const double took = elapsed_s(start);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Busy);
  EXPECT_GE(took, 0.3);
  EXPECT_LT(took, 0.3 + 1.0);  // at most one pause and one attempt late, with ample slack
  EXPECT_EQ(read_file(path), "424242\n");
}

TEST(DeviceLock, ZeroWaitMakesOneAttempt) {
  TestDir dir;
  plant_lock(dir, seconds(0));
  const auto start = platform::monotonic_now();
  auto lock = acquire_device_lock(dir.path(), seconds(0));
  EXPECT_FALSE(lock);
  EXPECT_LT(elapsed_s(start), 0.035);  // no 40 ms pause
}

TEST(DeviceLock, StaleLockIsBrokenAtOnce) {
  TestDir dir;
  const auto path = plant_lock(dir, -seconds(21));
  const auto start = platform::monotonic_now();
  auto lock = acquire_device_lock(dir.path(), seconds(0));
  ASSERT_TRUE(lock);
  EXPECT_LT(elapsed_s(start), 0.035);
  EXPECT_EQ(read_file(path), std::to_string(platform::current_process_id()) + "\n");
}

TEST(DeviceLock, FutureLockIsNeverStale) {
  TestDir dir;
  plant_lock(dir, seconds(3600));
  auto lock = acquire_device_lock(dir.path(), milliseconds(100));
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Busy);
}

#ifndef _WIN32
TEST(DeviceLock, LockWithoutReadableTimeCountsAsHeld) {
  TestDir dir;
  // A dangling link exists for exclusive creation but has no last-write time to read.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "device.lock");
  auto lock = acquire_device_lock(dir.path(), milliseconds(100));
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::Busy);
}
#endif

TEST(DeviceLock, NotReentrant) {
  TestDir dir;
  auto first = acquire_device_lock(dir.path(), seconds(0));
  ASSERT_TRUE(first);
  auto second = acquire_device_lock(dir.path(), milliseconds(100));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, LockError::Kind::Busy);
}

TEST(DeviceLock, FileErrors) {
  TestDir dir;
  write_file(dir.path() / "plain", "");
  auto under_file = acquire_device_lock(dir.path() / "plain" / "sub", seconds(1));
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().kind, LockError::Kind::FileError);
  EXPECT_FALSE(under_file.error().text.empty());

#ifndef _WIN32
  // The directory is there and private, but the lock's path is too long for a new file there
  // (root may write anywhere else): the creation fails for another reason than an existing
  // file, at once and without waiting.
  std::filesystem::path deep = dir.path();
  while (deep.native().size() + 201 <= 4080) deep /= std::string(200, 'd');
  deep /= std::string(4089 - deep.native().size(), 'e');
  const auto start = platform::monotonic_now();
  auto refused = acquire_device_lock(deep, seconds(1));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, LockError::Kind::FileError);
  EXPECT_EQ(refused.error().text, platform::Error::from_errno(ENAMETOOLONG).text);
  EXPECT_LT(elapsed_s(start), 0.5);
#endif
}

// A holder that kept the lock past 20 s loses it; its late release must leave the new holder's
// lock alone, or a third process could take it while the second still works.
TEST(DeviceLock, LateReleaseAfterTakeoverSparesTheNewHolder) {
  TestDir dir;
  const auto path = dir.path() / "device.lock";
  auto slow = acquire_device_lock(dir.path(), seconds(0));
  ASSERT_TRUE(slow);
  set_age(path, -seconds(25));
  auto next = acquire_device_lock(dir.path(), seconds(0));
  ASSERT_TRUE(next);
  slow->release();
  EXPECT_TRUE(std::filesystem::exists(path));
  auto third = acquire_device_lock(dir.path(), seconds(0));
  EXPECT_FALSE(third);
  next->release();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Many waiters that find one stale lock at the same moment: exactly one may break and take it.
TEST(DeviceLock, WaitersOnOneStaleLockNeverOverlap) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 12;
  TestDir dir;
  std::atomic<int> holders{0};
  std::atomic<int> overlaps{0};
  std::atomic<int> taken{0};
  for (int round = 0; round < kRounds; ++round) {
    plant_lock(dir, -seconds(30));
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&] {
        while (!go.load()) {
        }
        auto lock = acquire_device_lock(dir.path(), seconds(5));
        if (!lock) return;
        if (holders.fetch_add(1) != 0) overlaps.fetch_add(1);
        taken.fetch_add(1);
        std::this_thread::sleep_for(milliseconds(2));
        holders.fetch_sub(1);
        lock->release();
      });
    }
    go.store(true);
    for (auto& t : threads) t.join();
  }
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(taken.load(), kThreads * kRounds);
}

}  // namespace
}  // namespace velka::signin
