// File identity and the exclusive file lock, alike on every system.
#include "platform/os/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/os/clock.h"
#include "platform/os/env.h"
#include "platform/os/file.h"
#include "platform/os/process.h"

namespace velka::platform {
namespace {

namespace fs = std::filesystem;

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
  EXPECT_EQ(*by_path, *by_handle);
  EXPECT_NE(by_path->file_id, other->file_id);
  EXPECT_EQ(by_path->last_write_ticks, file_info(dir_ / "a")->last_write_ticks);

  auto missing = file_identity(dir_ / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().not_found()) << missing.error().text;
}

TEST_F(FileLockTest, TheLockIsHadByOneHolderAtATime) {
  const fs::path guard = dir_ / "guard";
  auto first = ExclusiveFileLock::acquire(guard);
  ASSERT_TRUE(first.ok()) << first.error().text;
  std::atomic<bool> released{false};
  std::atomic<bool> second_had_it_early{false};
  std::thread waiter([&] {
    auto second = ExclusiveFileLock::acquire(guard);
    ASSERT_TRUE(second.ok());
    if (!released) second_had_it_early = true;
  });
  sleep_for(std::chrono::milliseconds(200));
  released = true;
  { ExclusiveFileLock dropped = std::move(*first); }
  waiter.join();
  EXPECT_FALSE(second_had_it_early);
  EXPECT_TRUE(fs::exists(guard));  // the guard file stays; only the lock is dropped
}

}  // namespace
}  // namespace velka::platform
