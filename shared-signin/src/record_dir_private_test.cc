// The record directory may lie in the shared temporary folder under a name anyone can compute:
// the lock and the marker use only a directory of the user's own, and follow no link in it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/os/file.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/record_dir.h"
#include "shared-signin/src/signed_out_marker.h"
#include "testing/signin/test_dir.h"

namespace velka::signin {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PrivateRecordDir, MadeForTheUserAloneWhateverTheUmask) {
  TestDir temp;
  const mode_t old_umask = ::umask(0);
  const fs::path for_lock = temp.path() / "missing" / "velka-signin-1";
  auto lock = acquire_device_lock(for_lock, seconds(0));
  const fs::path for_marker = temp.path() / "velka-signin-2";
  write_signed_out_at(for_marker);
  ::umask(old_umask);
  ASSERT_TRUE(lock) << lock.error().text;
  EXPECT_EQ(mode_of(for_lock), 0700u);
  EXPECT_EQ(mode_of(for_marker), 0700u);
  EXPECT_GT(read_signed_out_at(for_marker), 0);
}

TEST(PrivateRecordDir, OursWithWiderRightsIsTightenedAndUsed) {
  for (const mode_t loose : {0777u, 0755u, 01777u, 0711u}) {
    TestDir temp;
    const fs::path dir = temp.path() / "velka-signin-1";
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(dir.c_str(), loose), 0);
    write_file(dir / "signed-out-at", "41\n");
    EXPECT_EQ(read_signed_out_at(dir), 41) << std::oct << loose;
    EXPECT_EQ(mode_of(dir), 0700u) << std::oct << loose;

    ASSERT_EQ(::chmod(dir.c_str(), loose), 0);
    auto lock = acquire_device_lock(dir, seconds(0));
    ASSERT_TRUE(lock) << lock.error().text;
    EXPECT_EQ(mode_of(dir), 0700u) << std::oct << loose;
  }
}

// Refused as a directory that cannot be written: the lock fails at once, the marker writer
// writes nothing, the reader sees no marker, and what `planted` holds stays as it was.
void expect_not_used(const fs::path& dir, const fs::path& planted, const std::string& name) {
  EXPECT_FALSE(prepare_record_dir(dir)) << name;
  EXPECT_EQ(read_signed_out_at(dir), 0) << name;
  write_signed_out_at(dir);
  const auto start = std::chrono::steady_clock::now();
  auto lock = acquire_device_lock(dir, seconds(1));
  ASSERT_FALSE(lock) << name;
  EXPECT_EQ(lock.error().kind, LockError::Kind::kFileError) << name;
  EXPECT_EQ(lock.error().text, kRecordDirNotPrivateText) << name;
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(500)) << name;
  if (planted.empty()) return;
  EXPECT_EQ(read_file(planted / "signed-out-at"), "9999999999999\n") << name;
  EXPECT_FALSE(fs::exists(planted / "device.lock")) << name;
  EXPECT_FALSE(fs::exists(planted / "device.lock.guard")) << name;
}

// What another local user can put where the record directory belongs.
TEST(PrivateRecordDir, ALinkOrNoDirectoryIsNotUsed) {
  struct Case {
    const char* name;
    // Plants the entry at `dir`; gives the directory whose content must stay as planted.
    std::function<fs::path(const fs::path& temp, const fs::path& dir)> plant;
  };
  const Case cases[] = {
      {"a link to a directory of ours",
       [](const fs::path& temp, const fs::path& dir) {
         fs::create_directory(temp / "elsewhere");
         write_file(temp / "elsewhere" / "signed-out-at", "9999999999999\n");
         fs::create_directory_symlink(temp / "elsewhere", dir);
         return temp / "elsewhere";
       }},
      {"a dangling link",
       [](const fs::path& temp, const fs::path& dir) {
         fs::create_symlink(temp / "nowhere", dir);
         return fs::path();
       }},
      {"a file",
       [](const fs::path&, const fs::path& dir) {
         write_file(dir, "x");
         return fs::path();
       }},
  };
  for (const Case& c : cases) {
    TestDir temp;
    const fs::path dir = temp.path() / "velka-signin-84222325";
    const fs::path planted = c.plant(temp.path(), dir);
    expect_not_used(dir, planted, c.name);
    // Named with a trailing slash, a link would be followed by the open that judges it.
    expect_not_used(dir.native() + "/", planted, std::string(c.name) + " and a slash");
  }
}

TEST(PrivateRecordDir, AnotherUsersDirectoryIsNotUsedAndLeftAsItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a directory to another user";
  TestDir temp;
  const fs::path dir = temp.path() / "velka-signin-84222325";
  fs::create_directory(dir);
  write_file(dir / "signed-out-at", "9999999999999\n");
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  expect_not_used(dir, dir, "another user's directory");
  EXPECT_EQ(mode_of(dir), 0777u);
}

TEST(PrivateRecordDir, AMarkerThatIsALinkIsNeitherReadNorWrittenThrough) {
  TestDir temp;
  const fs::path dir = temp.path() / "velka-signin-1";
  ASSERT_TRUE(prepare_record_dir(dir));
  const fs::path target = temp.path() / "precious";
  write_file(target, "123\n");
  fs::create_symlink(target, dir / "signed-out-at");

  EXPECT_EQ(read_signed_out_at(dir), 0);
  write_signed_out_at(dir);
  EXPECT_EQ(read_file(target), "123\n");
  EXPECT_TRUE(fs::is_symlink(dir / "signed-out-at"));
}

TEST(PrivateRecordDir, ALockThatIsALinkLeavesItsTargetAlone) {
  for (const bool stale : {false, true}) {
    TestDir temp;
    const fs::path dir = temp.path() / "velka-signin-1";
    ASSERT_TRUE(prepare_record_dir(dir));
    const fs::path target = temp.path() / "precious";
    write_file(target, "keep me\n");
    if (stale) {
      const auto old = fs::last_write_time(target) - std::chrono::hours(1);
      fs::last_write_time(target, old);
    }
    fs::create_symlink(target, dir / "device.lock");
    {
      auto lock = acquire_device_lock(dir, milliseconds(100));
      // A link that names an old file reads as a stale lock: the link goes, never its target.
      EXPECT_EQ(lock.ok(), stale);
    }
    EXPECT_EQ(read_file(target), "keep me\n") << stale;
  }
}

TEST(PrivateRecordDir, TheGuardOfTheStaleTestFollowsNoLink) {
  TestDir temp;
  const fs::path dir = temp.path() / "velka-signin-1";
  ASSERT_TRUE(prepare_record_dir(dir));
  fs::create_symlink(temp.path() / "made-through-link", dir / "device.lock.guard");
  write_file(dir / "device.lock", "424242\n");
  fs::last_write_time(dir / "device.lock",
                      fs::last_write_time(dir / "device.lock") - std::chrono::hours(1));
  auto lock = acquire_device_lock(dir, milliseconds(100));
  EXPECT_TRUE(lock);
  EXPECT_FALSE(fs::exists(temp.path() / "made-through-link"));
}

}  // namespace
}  // namespace velka::signin
