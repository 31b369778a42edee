#include "shared-signin/src/device_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "testing/signin/test_dir.h"

namespace velka::signin {
namespace {

using platform::Result;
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

// Age of the file at `path` by the clock that the lock reads, in seconds.
double age_s(const std::filesystem::path& path) {
  auto info = platform::file_info(path);
  if (!info) return -1e9;
  return static_cast<double>(platform::system_time_now() - info->last_write_ticks) / 1e7;
}

// acquire_device_lock on a thread of its own: a call that never returns ends the whole test
// program with a message instead of hanging it until the test runner gives up.
Result<DeviceLockGuard, LockError> acquire_or_die(const std::filesystem::path& dir,
                                                  std::chrono::nanoseconds wait) {
  auto pending = std::async(std::launch::async, [&] { return acquire_device_lock(dir, wait); });
  if (pending.wait_for(wait + seconds(10)) != std::future_status::ready) {
    std::fprintf(stderr, "acquire_device_lock still runs 10 s after its wait\n");
    std::_Exit(1);
  }
  return pending.get();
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
  EXPECT_EQ(lock.error().kind, LockError::Kind::kBusy);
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
  EXPECT_EQ(lock.error().kind, LockError::Kind::kBusy);
}

#ifndef _WIN32
TEST(DeviceLock, LockWithoutReadableTimeCountsAsHeld) {
  TestDir dir;
  // A dangling link exists for exclusive creation but has no last-write time to read.
  std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "device.lock");
  auto lock = acquire_device_lock(dir.path(), milliseconds(100));
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::kBusy);
}
#endif

// A stale lock that cannot be deleted stands for good: it must count as held, or the waiter
// tries again at once for ever.
TEST(DeviceLock, UndeletableStaleLockIsBusyAfterTheWait) {
  TestDir dir;
  const auto path = dir.path() / "device.lock";
#ifdef _WIN32
  // A read-only file is not deleted.
  plant_lock(dir, -seconds(30));
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
#else
  // A directory in the lock's place (not empty: nothing would delete it as a file anyway).
  std::filesystem::create_directory(path);
  write_file(path / "inside", "x");
  set_age(path, -seconds(30));
#endif
  const auto start = platform::monotonic_now();
  auto lock = acquire_or_die(dir.path(), milliseconds(300));
  const double took = elapsed_s(start);
  ASSERT_FALSE(lock);
  EXPECT_EQ(lock.error().kind, LockError::Kind::kBusy);
  EXPECT_GE(took, 0.3);
  EXPECT_LT(took, 0.3 + 1.0);
  EXPECT_TRUE(std::filesystem::exists(path));

  auto once = acquire_or_die(dir.path(), seconds(0));
  ASSERT_FALSE(once);
  EXPECT_EQ(once.error().kind, LockError::Kind::kBusy);
#ifdef _WIN32
  std::filesystem::permissions(path, std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
#endif

#ifndef _WIN32
  // A stale lock file in a folder that refuses deletions; root deletes anywhere.
  if (::geteuid() != 0) {
    TestDir locked;
    plant_lock(locked, -seconds(30));
    std::filesystem::permissions(
        locked.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    auto refused = acquire_or_die(locked.path(), milliseconds(300));
    std::filesystem::permissions(locked.path(), std::filesystem::perms::owner_all);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, LockError::Kind::kBusy);
  }
#endif
}

// A peer of ours that stopped while it held the stale test's guard holds no one up for ever:
// the stale lock it was judging counts as held until the guard's wait ends each time.
TEST(DeviceLock, StoppedHolderOfTheGuardDelaysOnlyBoundedly) {
  TestDir dir;
  const auto path = plant_lock(dir, -seconds(30));
  auto peer = platform::ExclusiveFileLock::acquire(dir.path() / "device.lock.guard", seconds(0));
  ASSERT_TRUE(peer.ok() && peer->has_value());
  std::optional<Result<DeviceLockGuard, LockError>> lock;
  const auto start = platform::monotonic_now();
  // Another thread: the guard keeps one process's two opens of the file apart too.
  std::thread([&] { lock.emplace(acquire_or_die(dir.path(), milliseconds(300))); }).join();
  const double took = elapsed_s(start);
  ASSERT_FALSE(*lock);
  EXPECT_EQ((*lock).error().kind, LockError::Kind::kBusy);
  EXPECT_GE(took, 0.3);
  EXPECT_LT(took, 0.3 + 2 * std::chrono::duration<double>(kStaleGuardWait).count() + 1.0);
  EXPECT_EQ(read_file(path), "424242\n");
}

// The holder renews its own lock file and no other: a lock kept past 20 s stays fresh, and a
// file that has replaced a holder's is neither renewed nor, at the release, deleted by it.
TEST(DeviceLock, HolderRenewsOnlyItsOwnFile) {
  TestDir kept_dir;
  TestDir lost_dir;
  const auto kept_path = kept_dir.path() / "device.lock";
  const auto lost_path = lost_dir.path() / "device.lock";
  auto kept = acquire_device_lock(kept_dir.path(), seconds(0));
  auto lost = acquire_device_lock(lost_dir.path(), seconds(0));
  ASSERT_TRUE(kept);
  ASSERT_TRUE(lost);
  set_age(kept_path, -seconds(15));
  // Another process broke `lost` as stale and took the lock anew.
#ifdef _WIN32
  // Moved away rather than deleted: Wine gives files the host's inode numbers as their ids, and
  // the host may hand a deleted file's number to the next file at once (NTFS never does). A
  // POSIX holder keeps its file open, so its number stays its own.
  std::filesystem::rename(lost_path, lost_dir.path() / "broken.lock");
#else
  std::filesystem::remove(lost_path);
#endif
  plant_lock(lost_dir, -seconds(15));

  std::this_thread::sleep_for(kLockRefreshInterval + milliseconds(1500));
  EXPECT_LT(age_s(kept_path), 3.0);
  EXPECT_GT(age_s(lost_path), 14.0);
  auto peer = acquire_device_lock(kept_dir.path(), seconds(0));
  EXPECT_FALSE(peer) << "a renewed lock is not stale";

  EXPECT_TRUE(kept->still_own());
  EXPECT_FALSE(lost->still_own());
  EXPECT_GT(age_s(lost_path), 14.0) << "the test renews no file but the holder's own";
  lost->release();
  EXPECT_EQ(read_file(lost_path), "424242\n");
  EXPECT_FALSE(lost->still_own());
  kept->release();
  EXPECT_FALSE(std::filesystem::exists(kept_path));
  EXPECT_FALSE(kept->still_own());
}

// The release tells the holder's file by what it is, not by its time: one whose time was set
// since (by the renewal, or by anything else) is still deleted.
TEST(DeviceLock, ReleaseDeletesOwnFileWhateverItsTime) {
  for (const auto offset : {-seconds(5), seconds(5)}) {
    TestDir dir;
    const auto path = dir.path() / "device.lock";
    auto lock = acquire_device_lock(dir.path(), seconds(0));
    ASSERT_TRUE(lock);
    set_age(path, offset);
    lock->release();
    EXPECT_FALSE(std::filesystem::exists(path)) << offset.count();
  }
}

TEST(DeviceLock, NotReentrant) {
  TestDir dir;
  auto first = acquire_device_lock(dir.path(), seconds(0));
  ASSERT_TRUE(first);
  auto second = acquire_device_lock(dir.path(), milliseconds(100));
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().kind, LockError::Kind::kBusy);
}

TEST(DeviceLock, FileErrors) {
  TestDir dir;
  write_file(dir.path() / "plain", "");
  auto under_file = acquire_device_lock(dir.path() / "plain" / "sub", seconds(1));
  ASSERT_FALSE(under_file);
  EXPECT_EQ(under_file.error().kind, LockError::Kind::kFileError);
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
  EXPECT_EQ(refused.error().kind, LockError::Kind::kFileError);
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
#ifdef _WIN32
  // A second name keeps the broken file's id from the next file, as NTFS does by itself and Wine
  // on a host that reuses inode numbers does not (see HolderRenewsOnlyItsOwnFile).
  std::filesystem::create_hard_link(path, dir.path() / "broken.lock");
#endif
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
