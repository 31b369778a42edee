// The record directory on Windows: HOME is usually unset there, and the base is the user's
// temporary directory unless XDG_RUNTIME_DIR says otherwise.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/os/env.h"
#include "shared-signin/src/record_dir.h"

namespace velka::signin {
namespace {

// Clears the variables before each test and restores them afterwards, through the platform layer
// rather than getenv and setenv.
class RecordDirWinEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const platform::EnvVar var = platform::get_env_var(name);
      // nullopt marks a variable that was unset, so that TearDown removes it again instead of
      // leaving it empty.
      saved_.push_back(var.is_set() ? std::optional<std::string>(var.value) : std::nullopt);
      ASSERT_TRUE(platform::unset_env_var(name).ok());
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i]) {
        (void)platform::set_env_var(kNames[i], *saved_[i]);
      } else {
        (void)platform::unset_env_var(kNames[i]);
      }
    }
  }
  static constexpr const char* kNames[] = {"VELKA_SIGNIN_DIR", "XDG_RUNTIME_DIR", "HOME"};
  // Filled in the order of kNames: entry i belongs to kNames[i].
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(RecordDirWinEnv, TempDirectoryWithUnsetHome) {
  // The expected base is asked of the platform, since the temporary directory differs between
  // users. An unset HOME and the empty one set next give the same suffix.
  EXPECT_EQ(record_dir(), platform::temp_directory() / "velka-signin-84222325");
  ASSERT_TRUE(platform::set_env_var("HOME", "").ok());
  EXPECT_EQ(record_dir().filename(), "velka-signin-84222325");
  ASSERT_TRUE(platform::set_env_var("HOME", "abc").ok());
  EXPECT_EQ(record_dir().filename(), "velka-signin-0541574b");
  ASSERT_TRUE(platform::set_env_var("XDG_RUNTIME_DIR", "C:\\run").ok());
  EXPECT_EQ(record_dir(), std::filesystem::path(L"C:\\run") / "velka-signin-0541574b");
}

TEST_F(RecordDirWinEnv, ExplicitDirUnchanged) {
  ASSERT_TRUE(platform::set_env_var("VELKA_SIGNIN_DIR", "D:\\shared dir\\\xD8\xA7").ok());
  // The bytes d8 a7 are UTF-8 for U+0627, so the variable has to arrive as that one wide
  // character.
  EXPECT_EQ(record_dir(), std::filesystem::path(L"D:\\shared dir\\\x0627"));
}

}  // namespace
}  // namespace velka::signin
