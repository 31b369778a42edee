/*
 * Runs the folder and file helpers against a real file system and reads the outcome back through
 * POSIX calls. Each test plants an entry at the path in question inside its own temporary
 * directory, calls one helper, then checks the mode, the error text or what is left on disk. One
 * case needs root and is skipped for other users.
 */
#include "src/main/updater/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "src/main/updater/update_texts.h"
#include "testing/updater/temp_dir.h"

namespace velka::updater {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// Uses lstat, so a link would be judged itself and not its target. The mask keeps the setuid,
// setgid and sticky bits along with the permissions, so a comparison with 0700 also fails on a
// stray special bit.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(PrivateFolderTest, CreatesTheFolderForTheUserAloneWhateverTheUmask) {
  TempDir temp;
  // With a umask of 0 nothing is filtered out, so 0700 has to come from the code under test. The
  // old value is put back before the assertions, since a failing ASSERT leaves the test at once.
  const mode_t old_umask = ::umask(0);
  auto folder = prepare_download_folder(temp.path() / "missing" / "parents");
  ::umask(old_umask);
  ASSERT_TRUE(folder) << folder.error().text;
  EXPECT_EQ(*folder, temp.path() / "missing" / "parents" / "velka-update");
  EXPECT_EQ(mode_of(*folder), 0700u);
}

TEST(PrivateFolderTest, TightensAnOpenFolderOfOurs) {
  TempDir temp;
  const fs::path folder = temp.path() / "velka-update";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  // mkdir's mode is cut by the umask (0777 becomes 0755 under 022), so chmod sets the open mode
  // for certain.
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  auto prepared = prepare_download_folder(temp.path());
  ASSERT_TRUE(prepared) << prepared.error().text;
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST(PrivateFolderTest, RefusesWhatIsNotAFolderOfOurs) {
  struct Case {
    const char* name;
    void (*plant)(const fs::path& temp);
  };
  const Case cases[] = {
      {"a link to a folder of ours",
       [](const fs::path& temp) {
         fs::create_directory(temp / "elsewhere");
         fs::create_directory_symlink(temp / "elsewhere", temp / "velka-update");
       }},
      {"a dangling link",
       [](const fs::path& temp) { fs::create_symlink(temp / "nowhere", temp / "velka-update"); }},
      {"a file", [](const fs::path& temp) { testing::write_all(temp / "velka-update", "x"); }},
  };
  for (const Case& c : cases) {
    // A new directory for each case, as they all plant the same name.
    TempDir temp;
    c.plant(temp.path());
    auto prepared = prepare_download_folder(temp.path());
    ASSERT_FALSE(prepared) << c.name;
    EXPECT_EQ(prepared.error().text, kUpdateFolderNotPrivate) << c.name;
  }
}

TEST(PrivateFolderTest, RefusesAnotherUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  TempDir temp;
  const fs::path folder = temp.path() / "velka-update";
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  auto prepared = prepare_download_folder(temp.path());
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error().text, kUpdateFolderNotPrivate);
  EXPECT_EQ(mode_of(folder), 0777u) << "another user's folder is left as it was";
}

TEST(PrivateFolderTest, ANewDownloadFileReplacesALinkInsteadOfWritingThroughIt) {
  TempDir temp;
  const fs::path target = temp.path() / "precious";
  // If creation followed the link, this text would be lost, which the last check would show.
  testing::write_all(target, "keep me");
  const fs::path file = temp.path() / "Setup.deb";
  fs::create_symlink(target, file);
  ASSERT_TRUE(create_empty_download_file(file));
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(testing::read_all(target), "keep me");
}

TEST(PrivateFolderTest, WorkFolderIsPrivateAndRemovedWithEverythingInIt) {
  TempDir temp;
  // Declared outside the block so that the path can still be checked after the destructor has run.
  fs::path path;
  {
    auto work = PrivateWorkFolder::create(temp.path());
    ASSERT_TRUE(work) << work.error().text;
    path = work->path();
    EXPECT_EQ(mode_of(path), 0700u);
    fs::create_directory(path / "home");
    testing::write_all(path / "home" / "file", "x");
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace velka::updater
