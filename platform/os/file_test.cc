/*
 * Exercises the file functions on real POSIX files. The fixture gives each of its tests a fresh
 * directory and removes it afterwards. Where a test writes and then reads back, the File lives in
 * an inner block, so it is closed before the path is opened again. Failures are compared by kind,
 * by errno value or by exact message, so a change of wording in the errors shows up here.
 */
#include "platform/os/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/os/clock.h"

namespace velka::platform {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/velka-file-test-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(FileTest, WriteReadAndInfo) {
  const fs::path path = dir_ / "a" / "b" / "note";
  ASSERT_TRUE(platform::create_directories(path.parent_path()).ok());
  ASSERT_TRUE(platform::create_directories(path.parent_path()).ok());  // existing is fine
  {
    auto file = create_file(path);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(write_bytes(*file, "12\n").ok());
  }
  {
    auto file = open_for_append(path);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(write_bytes(*file, "34").ok());
  }
  auto text = read_text_file(path);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "12\n34");

  auto info = file_info(path);
  ASSERT_TRUE(info.ok());
  // Three bytes from the first write and two from the second: the append kept what was there.
  EXPECT_EQ(info->size, 5u);
  const int64_t age = system_time_now() - info->last_write_ticks;
  EXPECT_GE(age, 0);
  EXPECT_LT(age, 600'000'000);  // one minute, in 100-ns ticks

  // An explicit time lands on the 1601 scale: 2001-09-09T01:46:40Z is 10^9 s after 1970.
  struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 500}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  // The second entry is the last-write time. 10^9 s times 10^7 ticks is 10^16, and its 500 ns add
  // 5 ticks.
  EXPECT_EQ(file_info(path)->last_write_ticks, kUnixEpochTicks + 10'000'000'000'000'000 + 5);
}

TEST_F(FileTest, FailuresCarryTheSystemText) {
  const fs::path missing = dir_ / "missing";
  auto append = open_for_append(missing);
  ASSERT_FALSE(append.ok());
  EXPECT_TRUE(append.error().not_found());
  EXPECT_EQ(append.error().text, "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(missing));  // never created

  EXPECT_FALSE(read_text_file(missing).ok());
  EXPECT_FALSE(file_info(missing).ok());
  EXPECT_TRUE(delete_file(missing).error().not_found());

  // A directory where a parent should be.
  auto blocked = create_file(dir_ / "missing" / "x");
  // create_file makes the file but not the directories above it.
  EXPECT_FALSE(blocked.ok());
  ASSERT_TRUE(create_file(dir_ / "plain").ok());
  auto not_dir = platform::create_directories(dir_ / "plain" / "sub");
  ASSERT_FALSE(not_dir.ok());
  // "plain" is a regular file, so nothing can be created beneath it.
  EXPECT_EQ(not_dir.error().text, "Not a directory (os error 20)");
}

TEST_F(FileTest, ExclusiveCreationTellsAlreadyExistsApart) {
  const fs::path path = dir_ / "device.lock";
  auto first = create_exclusive(path);
  ASSERT_TRUE(first.ok());
  // The first File is still open, but that plays no part: the name being taken is what makes this
  // fail.
  auto second = create_exclusive(path);
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(second.error().already_exists());
  EXPECT_EQ(second.error().text, "File exists (os error 17)");
  // A dangling link counts as existing too: exclusive creation never follows it.
  fs::create_symlink(dir_ / "nowhere", dir_ / "link");
  EXPECT_TRUE(create_exclusive(dir_ / "link").error().already_exists());
  EXPECT_FALSE(fs::exists(dir_ / "nowhere"));
}

TEST_F(FileTest, RefusedLinksAreNeitherReadNorWrittenThrough) {
  const fs::path target = dir_ / "precious";
  {
    auto file = create_file(target);
    ASSERT_TRUE(write_bytes(*file, "keep").ok());
  }
  const fs::path link = dir_ / "link";
  fs::create_symlink(target, link);
  EXPECT_EQ(read_text_file(link).value(), "keep");  // followed unless refused

  EXPECT_EQ(read_text_file(link, Links::kRefuse).error().code, ELOOP);
  EXPECT_EQ(read_file_bytes(link, Links::kRefuse).error().code, ELOOP);
  // This open carries O_TRUNC, so following the link would have emptied the target; the read of
  // the target below shows that it did not.
  EXPECT_EQ(create_file(link, Links::kRefuse).error().code, ELOOP);
  // O_EXCL answers EEXIST for anything at the name, so here the link shows up as already existing
  // and not as ELOOP.
  EXPECT_TRUE(create_exclusive(link, Links::kRefuse).error().already_exists());
  EXPECT_EQ(read_file_bytes(target).value(), "keep");
  EXPECT_TRUE(fs::is_symlink(link));

  // A plain file is used as before.
  const fs::path plain = dir_ / "plain";
  {
    auto file = create_file(plain, Links::kRefuse);
    ASSERT_TRUE(file.ok());
    ASSERT_TRUE(write_bytes(*file, "a").ok());
  }
  // kRefuse concerns links only; creating and reading a regular file work as they do by default.
  EXPECT_EQ(read_text_file(plain, Links::kRefuse).value(), "a");
}

TEST_F(FileTest, TextMustBeUtf8) {
  const fs::path path = dir_ / "bad";
  {
    // Neither byte can occur anywhere in UTF-8, so the text reader must reject them while the byte
    // reader returns them unchanged.
    auto file = create_file(path);
    ASSERT_TRUE(write_bytes(*file, "\xFF\xFE").ok());
  }
  auto text = read_text_file(path);
  ASSERT_FALSE(text.ok());
  EXPECT_EQ(text.error().text, "stream did not contain valid UTF-8");
  EXPECT_EQ(read_file_bytes(path).value(), "\xFF\xFE");
}

TEST_F(FileTest, LargeWriteIsComplete) {
  // 8 << 20 is 8,388,608 bytes. The system may take a write this large in pieces, and the size
  // check would show any piece that was lost.
  const std::string big(8 << 20, 'x');
  const fs::path path = dir_ / "big";
  {
    auto file = create_file(path);
    ASSERT_TRUE(write_bytes(*file, big).ok());
  }
  EXPECT_EQ(file_info(path)->size, big.size());
}

TEST(WriteBytes, ClosedFileIsAnError) {
  // A default File holds -1, which write_bytes turns away with EBADF before it tries to write.
  File none;
  EXPECT_FALSE(write_bytes(none, "x").ok());
}

}  // namespace
}  // namespace velka::platform
