/*
 * Exercises the environment calls against the real process environment, and the command line and
 * program path against the running test binary. The tests change variables of the whole process,
 * so they clear or restore what they touch.
 */
#include "platform/os/env.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velka::platform {
namespace {

TEST(Env, UnsetEmptyTextAndNotUnicodeAreToldApart) {
  ASSERT_TRUE(unset_env_var("VELKA_TEST_VAR").ok());
  EXPECT_EQ(get_env_var("VELKA_TEST_VAR").kind, EnvVar::Kind::kUnset);

  ASSERT_TRUE(set_env_var("VELKA_TEST_VAR", "").ok());
  EnvVar empty = get_env_var("VELKA_TEST_VAR");
  // Set but empty has to come back as text, not as unset.
  EXPECT_EQ(empty.kind, EnvVar::Kind::kText);
  EXPECT_EQ(empty.value, "");

  ::setenv("VELKA_TEST_VAR", "/tmp/\xFF", 1);
  // The byte 0xFF never occurs in UTF-8, so the value is not text, yet its path must keep that
  // byte.
  EnvVar odd = get_env_var("VELKA_TEST_VAR");
  EXPECT_EQ(odd.kind, EnvVar::Kind::kNotUnicode);
  EXPECT_EQ(odd.os_path(), std::filesystem::path("/tmp/\xFF"));
  ASSERT_TRUE(unset_env_var("VELKA_TEST_VAR").ok());
}

TEST(Env, SetRejectsNamesTheSystemCannotHold) {
  for (const char* name : {"", "A=B"}) {
    auto result = set_env_var(name, "1");
    ASSERT_FALSE(result.ok()) << name;
    EXPECT_EQ(result.error().text, "Invalid argument (os error 22)");
  }
  // The length 3 keeps the NUL inside the value; the bare literal would be just "a".
  EXPECT_FALSE(set_env_var("VELKA_TEST_VAR", std::string("a\0b", 3)).ok());
}

TEST(Env, CommandLineAndExecutable) {
  auto args = command_line_args();
  ASSERT_FALSE(args.empty());
  // The binary's name is written out here and below, so renaming the test target breaks both
  // checks.
  EXPECT_NE(args[0].find("platform_os_posix_test"), std::string::npos);
  auto exe = executable_path();
  ASSERT_TRUE(exe.ok());
  EXPECT_EQ(exe->filename(), "platform_os_posix_test");
}

TEST(Env, TempDirectoryFollowsTmpdir) {
  const EnvVar saved = get_env_var("TMPDIR");
  ASSERT_TRUE(set_env_var("TMPDIR", "/var/tmp").ok());
  EXPECT_EQ(temp_directory(), "/var/tmp");
  ASSERT_TRUE(set_env_var("TMPDIR", "").ok());
  EXPECT_EQ(temp_directory(), "/tmp");
  // Tells an empty TMPDIR from an unset one, so each is put back as it was.
  if (saved.is_set()) {
    ::setenv("TMPDIR", saved.value.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace
}  // namespace velka::platform
