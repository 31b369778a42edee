/*
 * Checks which directory record_dir() picks and how its last part is named. An explicit directory
 * wins over the runtime directory, which wins over the temporary one, and in the latter two the
 * last part carries a hash of HOME. The fixture clears the variables before each test, so a test
 * starts with nothing set and adds them step by step. Earlier settings stay in force within a
 * test, so the order of its steps matters.
 */
#include "shared-signin/src/record_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <map>
#include <optional>
#include <string>

#include "platform/os/env.h"

namespace velka::signin {
namespace {

// Sets the four variables record_dir reads for one test and puts them back afterwards.
class RecordDirEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* value = ::getenv(name);
      // The value is copied into a string because the pointer from getenv may not outlive the
      // unsetenv below. nullopt keeps an unset variable apart from an empty one.
      saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  static void set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

  static constexpr const char* kNames[] = {"VELKA_SIGNIN_DIR", "XDG_RUNTIME_DIR", "HOME", "TMPDIR"};
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(HomeHash, KnownValues) {
  // Empty text leaves the FNV-1a offset basis cbf29ce484222325 as it is, and its low half is this
  // suffix.
  EXPECT_EQ(record_dir_name(home_hash("")), "velka-signin-84222325");
  EXPECT_EQ(record_dir_name(home_hash("abc")), "velka-signin-0541574b");
  // The low 32 bits of 64-bit FNV-1a ("a" is af63dc4c8601ec8c).
  EXPECT_EQ(home_hash("a"), 0x8601ec8cu);
  // The hash is padded to eight hex digits, so the name has a fixed length.
  EXPECT_EQ(record_dir_name(0), "velka-signin-00000000");
}

TEST_F(RecordDirEnv, NothingSetUsesTempDirAndUnsetHome) {
  EXPECT_EQ(record_dir(), std::filesystem::path("/tmp") / "velka-signin-84222325");
  set("HOME", "");
  EXPECT_EQ(record_dir(), std::filesystem::path("/tmp") / "velka-signin-84222325");
  set("TMPDIR", "/var/tmpx");
  set("HOME", "abc");
  EXPECT_EQ(record_dir(), std::filesystem::path("/var/tmpx") / "velka-signin-0541574b");
}

TEST_F(RecordDirEnv, RuntimeDirWhenNotEmpty) {
  set("HOME", "abc");
  set("XDG_RUNTIME_DIR", "");
  EXPECT_EQ(record_dir(), std::filesystem::path("/tmp") / "velka-signin-0541574b");
  set("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(record_dir(), std::filesystem::path("/run/user/1000/velka-signin-0541574b"));
}

TEST_F(RecordDirEnv, ExplicitDirUnchangedEmptyIgnored) {
  set("XDG_RUNTIME_DIR", "/run/user/1000");
  set("VELKA_SIGNIN_DIR", "");
  EXPECT_EQ(record_dir(), std::filesystem::path("/run/user/1000/velka-signin-84222325"));
  set("VELKA_SIGNIN_DIR", "/some/dir/ with space/");
  // native() is compared because path equality goes by components and would miss a change such as
  // a doubled slash.
  EXPECT_EQ(record_dir().native(), "/some/dir/ with space/");
  set("VELKA_SIGNIN_DIR", "/raw/\xff\xfe");
  EXPECT_EQ(record_dir().native(), "/raw/\xff\xfe");
}

TEST_F(RecordDirEnv, HomeNotUnicodeHashesAsUnset) {
  set("HOME", "/home/\xff");
  // The byte ff cannot occur in UTF-8, and one such byte makes the whole value count as unset.
  EXPECT_EQ(record_dir().filename(), "velka-signin-84222325");
  set("HOME", "/home/\xc3\xa9");
  EXPECT_EQ(record_dir().filename(), record_dir_name(home_hash("/home/\xc3\xa9")));
}

}  // namespace
}  // namespace velka::signin
