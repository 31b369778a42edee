// File identity and the exclusive file lock, alike on every system.
#include "platform/os/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/env.h"
#include "platform/os/file.h"
#include "platform/os/process.h"

namespace velka::platform {
namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test processes running side by side apart; SetUp clears what an
// earlier process with the same id may have left.
class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_directory() / ("velka-file-lock-test-" + std::to_string(current_process_id()));
    fs::remove_all(dir_);
    ASSERT_TRUE(platform::create_directories(dir_).ok());
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FileLockTest, IdentityTellsFilesApartAndAgreesForPathAndHandle) {
  auto a = create_exclusive(dir_ / "a");
  auto b = create_exclusive(dir_ / "b");
  ASSERT_TRUE(a.ok() && b.ok());
  auto by_path = file_identity(dir_ / "a");
  auto by_handle = file_identity(*a);
  auto other = file_identity(*b);
  ASSERT_TRUE(by_path.ok() && by_handle.ok() && other.ok()) << by_path.error().text;
  // Equality takes in the last-write time as well, which holds here because nothing is written to
  // the file between the two lookups.
  EXPECT_EQ(*by_path, *by_handle);
  EXPECT_NE(by_path->file_id, other->file_id);
  EXPECT_EQ(by_path->last_write_ticks, file_info(dir_ / "a")->last_write_ticks);

  auto missing = file_identity(dir_ / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().not_found()) << missing.error().text;
}

TEST_F(FileLockTest, TheLockIsHadByOneHolderAtATime) {
  const fs::path guard = dir_ / "guard";
  auto first = ExclusiveFileLock::acquire(guard, std::chrono::seconds(0));
  ASSERT_TRUE(first.ok()) << first.error().text;
  ASSERT_TRUE(first->has_value());
  std::atomic<bool> released{false};
  std::atomic<bool> second_had_it_early{false};
  std::thread waiter([&] {
    auto second = ExclusiveFileLock::acquire(guard, std::chrono::seconds(30));
    ASSERT_TRUE(second.ok());
    ASSERT_TRUE(second->has_value());
    // Read once the lock is had: if released is still false here, two holders had the lock at the
    // same time.
    if (!released) second_had_it_early = true;
  });
  // Gives the waiter time to start and to meet the held lock; without the pause it might first try
  // after the drop and prove nothing.
  sleep_for(std::chrono::milliseconds(200));
  // Set before the drop. The other way round, the waiter could get the lock between the two steps
  // and be counted as early.
  released = true;
  { ExclusiveFileLock dropped = std::move(**first); }
  waiter.join();
  EXPECT_FALSE(second_had_it_early);
  EXPECT_TRUE(fs::exists(guard));  // the guard file stays; only the lock is dropped
}

TEST_F(FileLockTest, TheWaitForAHeldLockIsBounded) {
  const fs::path guard = dir_ / "guard";
  auto first = ExclusiveFileLock::acquire(guard, std::chrono::seconds(0));
  ASSERT_TRUE(first.ok() && first->has_value());
  // The outer optional is empty until the thread stores its result, and it is read only after the
  // join. The inner one tells a lock from a wait that ran out.
  std::optional<Result<std::optional<ExclusiveFileLock>>> second;
  const auto start = monotonic_now();
  // Another thread: flock and LockFileEx keep one process's two opens of a file apart too.
  std::thread waiter(
      [&] { second = ExclusiveFileLock::acquire(guard, std::chrono::milliseconds(200)); });
  waiter.join();
  const double took = std::chrono::duration<double>(monotonic_now() - start).count();
  ASSERT_TRUE(second->ok()) << second->error().text;
  EXPECT_FALSE(second->value().has_value());
  // acquire gives up only when its deadline has passed, and the clock was started before the
  // thread, so 0.2 s is a firm floor. The upper bound is loose to allow for a slow machine.
  EXPECT_GE(took, 0.2);
  EXPECT_LT(took, 2.0);

  // Opening creates a missing file but not its missing directory, so this is an error at once and
  // not an empty optional after the wait.
  auto unopenable = ExclusiveFileLock::acquire(dir_ / "no" / "guard", std::chrono::seconds(1));
  EXPECT_FALSE(unopenable.ok());
}

// Only the file that was named is touched, never one put in its place, nor through a link.
TEST_F(FileLockTest, TouchSetsTheTimeOfTheNamedFileOnly) {
  const fs::path path = dir_ / "lock";
  auto created = create_exclusive(path);
  ASSERT_TRUE(created.ok());
  auto identity = file_identity(*created);
  ASSERT_TRUE(identity.ok());
  const auto old_time = fs::last_write_time(path) - std::chrono::hours(1);
  // Set back an hour so that a touch shows plainly: the new time must be more than 59 minutes
  // later, which leaves a minute of slack for the file system's clock and rounding.
  fs::last_write_time(path, old_time);

  auto touched = touch_if_same_file(path, *identity);
  ASSERT_TRUE(touched.ok()) << touched.error().text;
  EXPECT_TRUE(touched.value());
  EXPECT_GT(fs::last_write_time(path), old_time + std::chrono::minutes(59));

  // Another file at the path (the first is moved away, so that its id stays its own).
  fs::rename(path, dir_ / "moved");
  // The returned File is a temporary and closes at the end of this statement, before the time is
  // set back below.
  ASSERT_TRUE(create_exclusive(path).ok());
  fs::last_write_time(path, old_time);
  touched = touch_if_same_file(path, *identity);
  ASSERT_TRUE(touched.ok()) << touched.error().text;
  EXPECT_FALSE(touched.value());
  // The time is compared too, since a false answer alone would not show that the newcomer was left
  // untouched.
  EXPECT_EQ(fs::last_write_time(path), old_time);

  fs::remove(path);
  touched = touch_if_same_file(path, *identity);
  ASSERT_TRUE(touched.ok()) << touched.error().text;
  EXPECT_FALSE(touched.value());

#ifndef _WIN32
  // A link to the very file: not followed, so not that file.
  fs::create_symlink(dir_ / "moved", path);
  // The link's target has the very id that is looked for, so following the link would give true
  // and a new time; both checks below would then fail.
  fs::last_write_time(dir_ / "moved", old_time);
  touched = touch_if_same_file(path, *identity);
  ASSERT_TRUE(touched.ok()) << touched.error().text;
  EXPECT_FALSE(touched.value());
  EXPECT_EQ(fs::last_write_time(dir_ / "moved"), old_time);
#endif
}

}  // namespace
}  // namespace velka::platform
