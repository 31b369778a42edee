// The Windows branches of the platform basics, run under Wine in CI.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/clock.h"
#include "platform/os/env.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "platform/os/thread.h"
#include "platform/os/wide.h"

namespace velka::platform {
namespace {

namespace fs = std::filesystem;

// One variable is taken through its states in turn, so each check relies on the call before it;
// the last call removes it again for later tests.
TEST(WinEnv, UnsetEmptyTextAndNotUnicode) {
  ASSERT_TRUE(unset_env_var("VELKA_TEST_VAR").ok());
  EXPECT_EQ(get_env_var("VELKA_TEST_VAR").kind, EnvVar::Kind::kUnset);
  // Set but empty must read as text, distinct from unset.
  ASSERT_TRUE(set_env_var("VELKA_TEST_VAR", "").ok());
  EXPECT_EQ(get_env_var("VELKA_TEST_VAR").kind, EnvVar::Kind::kText);
  ASSERT_TRUE(set_env_var("VELKA_TEST_VAR", "\xD8\xA7\xD9\x86").ok());
  EXPECT_EQ(get_env_var("VELKA_TEST_VAR").value, "\xD8\xA7\xD9\x86");
  // A high surrogate followed by an ordinary letter. It is set through the wide system call
  // because valid UTF-8 cannot express it.
  const wchar_t lone[] = {0xD800, L'x', 0};
  ASSERT_TRUE(SetEnvironmentVariableW(L"VELKA_TEST_VAR", lone));
  EXPECT_EQ(get_env_var("VELKA_TEST_VAR").kind, EnvVar::Kind::kNotUnicode);
  ASSERT_TRUE(unset_env_var("VELKA_TEST_VAR").ok());
}

TEST(WinEnv, CommandLineAndPaths) {
  auto args = command_line_args();
  ASSERT_FALSE(args.empty());
  // Only part of the name is compared, since the folder and extension depend on how the test was
  // started.
  EXPECT_NE(args[0].find("platform_os_win_test"), std::string::npos);
  ASSERT_TRUE(executable_path().ok());
  EXPECT_TRUE(fs::is_directory(temp_directory()));
}

TEST(WinFile, ExclusiveAppendInfoDelete) {
  const fs::path dir = temp_directory() / L"velka-os-win-test";
  // Clears what an interrupted earlier run may have left; otherwise the first exclusive creation
  // would fail.
  fs::remove_all(dir);
  ASSERT_TRUE(platform::create_directories(dir / L"a").ok());
  const fs::path path = dir / L"a" / L"device.lock";

  auto first = create_exclusive(path);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(write_bytes(*first, "42\n").ok());
  auto second = create_exclusive(path);
  ASSERT_FALSE(second.ok());
  EXPECT_TRUE(second.error().already_exists()) << second.error().text;
  first->close();

  // Appending opens existing files only, so the failed call must not leave a new file behind
  // either.
  EXPECT_FALSE(open_for_append(dir / L"missing").ok());
  EXPECT_FALSE(fs::exists(dir / L"missing"));
  {
    // The inner scope closes the handle before the file is read. Append access puts the write at
    // the end: three bytes plus one give the size of 4 checked below.
    auto append = open_for_append(path);
    ASSERT_TRUE(append.ok());
    ASSERT_TRUE(write_bytes(*append, "x").ok());
  }
  EXPECT_EQ(read_text_file(path).value(), "42\nx");
  auto info = file_info(path);
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->size, 4u);
  const int64_t age = system_time_now() - info->last_write_ticks;
  EXPECT_GE(age, 0);
  // Ticks are 100 ns, so 600,000,000 of them are 60 seconds.
  EXPECT_LT(age, 600'000'000);

  ASSERT_TRUE(delete_file(path).ok());
  auto again = delete_file(path);
  ASSERT_FALSE(again.ok());
  EXPECT_TRUE(again.error().not_found());
  // Deleting a missing file gives ERROR_FILE_NOT_FOUND, which is code 2.
  EXPECT_NE(again.error().text.find("(os error 2)"), std::string::npos) << again.error().text;
  fs::remove_all(dir);
}

// Turns a failure into text, so that a comparison prints the error instead of reading a value that
// is not there.
std::string text_of(const Result<std::string>& text) {
  return text ? text.value() : "error: " + text.error().text;
}

std::string claim_text(const Result<DirectoryClaim>& claim) {
  if (!claim) return claim.error().text;
  return claim.value() == DirectoryClaim::kPrivate ? "private" : "not private";
}

// A reparse point is refused where asked, and neither read nor written through. Where no
// symbolic link can be made (a privilege the account lacks, Wine), only the plain cases run.
TEST(WinFile, RefusedReparsePointsAndPrivateDirectories) {
  const fs::path dir = temp_directory() / L"velka-os-win-links";
  fs::remove_all(dir);
  ASSERT_TRUE(platform::create_directories(dir / L"target-dir").ok());
  const fs::path target = dir / L"precious";
  {
    // The file does not exist yet, so this covers creation through the open, judge and truncate
    // path.
    auto file = create_file(target, Links::kRefuse);
    ASSERT_TRUE(file.ok()) << file.error().text;
    ASSERT_TRUE(write_bytes(*file, "keep").ok());
  }
  ASSERT_TRUE(read_text_file(target, Links::kRefuse).ok());
  {
    auto again = create_file(target, Links::kRefuse);  // truncates a plain file as before
    ASSERT_TRUE(again.ok()) << again.error().text;
  }
  EXPECT_EQ(text_of(read_text_file(target)), "");
  {
    // Puts content back, so that the link checks further down can notice an unwanted truncation.
    auto file = create_file(target);
    ASSERT_TRUE(write_bytes(*file, "keep").ok());
  }

  // Both levels are missing and have to be created.
  EXPECT_EQ(claim_text(create_private_directory(dir / L"new" / L"velka-signin-1")), "private");
  // A file stands in the way, so creation fails; yet the claim can still judge what is there, and
  // its answer wins over the creation's error.
  EXPECT_EQ(claim_text(create_private_directory(target)), "not private");
  EXPECT_EQ(claim_text(claim_private_directory(target)), "not private");
  // Claiming opens what exists and never creates, so a missing folder is an error rather than "not
  // private".
  EXPECT_TRUE(claim_private_directory(dir / L"missing").error().not_found());

  const fs::path link = dir / L"link";
  const fs::path dir_link = dir / L"dir-link";
  const DWORD unprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  // The results of both calls are ignored; is_link below looks at what was really made.
  CreateSymbolicLinkW(link.c_str(), target.c_str(), unprivileged);
  CreateSymbolicLinkW(dir_link.c_str(), (dir / L"target-dir").c_str(),
                      SYMBOLIC_LINK_FLAG_DIRECTORY | unprivileged);
  // Wine answers success and makes no link.
  const auto is_link = [](const fs::path& path) {
    // These are the attributes of the link itself, not of its target.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
  };
  if (!is_link(link) || !is_link(dir_link)) {
    // GTEST_SKIP returns from the test, so the cleanup has to come first.
    fs::remove_all(dir);
    GTEST_SKIP() << "no symbolic links here";
  }
  EXPECT_EQ(text_of(read_text_file(link)), "keep");  // followed unless refused
  EXPECT_FALSE(read_text_file(link, Links::kRefuse).ok());
  EXPECT_FALSE(create_file(link, Links::kRefuse).ok());
  // The link's own name already counts as taken, so exclusive creation fails before the reparse
  // check matters.
  EXPECT_TRUE(create_exclusive(link, Links::kRefuse).error().already_exists());
  // Shows that the refused create_file did not truncate the target through the link.
  EXPECT_EQ(text_of(read_text_file(target)), "keep");
  // A directory link carries the directory attribute as well; only the reparse attribute gives it
  // away.
  EXPECT_EQ(claim_text(claim_private_directory(dir_link)), "not private");
  EXPECT_EQ(claim_text(create_private_directory(dir_link)), "not private");
  fs::remove_all(dir);
}

// Starts this same test program as a child, limited to the Echo test, and looks for its arguments
// in the captured output.
TEST(WinProcess, ArgumentsSurviveQuoting) {
  // cmd's echo would reinterpret; a child of our own reads its arguments back instead.
  auto self = executable_path();
  ASSERT_TRUE(self.ok());
  // The first entry selects the child's test and is echoed like the rest. The others are the hard
  // cases for quoting: a space, a quote, a backslash that would escape a closing quote,
  // backslashes before a quote, and an empty argument that would vanish unquoted.
  const std::vector<std::string> args = {"--gtest_filter=WinProcess.Echo",
                                         "a b",
                                         "quote\"inside",
                                         "trailing\\",
                                         "back\\\\\"slash",
                                         ""};
  SetEnvironmentVariableW(L"VELKA_ECHO_ARGS", L"1");
  auto out =
      run_and_capture(self->string(), args,
                      {Stdio::kInherit, Stdio::kInherit, Stdio::kInherit, true, std::nullopt});
  // Cleared before any assertion can leave the test, so that Echo stays skipped in this process.
  SetEnvironmentVariableW(L"VELKA_ECHO_ARGS", nullptr);
  ASSERT_TRUE(out.ok()) << out.error().text;
  std::string expected;
  for (const auto& arg : args) expected += "[" + arg + "]";
  // A search, not an equality, because the child's test runner prints its own lines around the
  // echo.
  EXPECT_NE(out->out.find(expected), std::string::npos) << out->out;
}

// The child's half of the test above; in an ordinary run the variable is unset and it skips.
TEST(WinProcess, Echo) {
  if (!get_env_var("VELKA_ECHO_ARGS").is_set()) GTEST_SKIP();
  std::string line;
  auto args = command_line_args();
  // Starts at 1 to leave out the program itself.
  for (size_t i = 1; i < args.size(); ++i) line += "[" + args[i] + "]";
  write_stdout_line(line);
}

TEST(WinProcess, MissingProgramAndExitCode) {
  auto missing = run_and_wait("velka-no-such-program", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ERROR_FILE_NOT_FOUND);
  auto status =
      run_and_wait("cmd", {"/c", "exit 3"},
                   {Stdio::kDiscard, Stdio::kDiscard, Stdio::kDiscard, true, std::nullopt});
  ASSERT_TRUE(status.ok()) << status.error().text;
  // A program that ran and exited with 3 is a successful call; the code is part of its result, not
  // an error.
  EXPECT_EQ(status->code, 3);
}

// The child's half of the time limit test below, skipped unless the variable is set.
TEST(WinProcess, Hang) {
  if (!get_env_var("VELKA_HANG").is_set()) GTEST_SKIP();
  Sleep(60000);
}

// Runs the hanging child through both the waiting and the capturing call, as each has to enforce
// the limit.
TEST(WinProcess, AChildPastItsTimeLimitIsEnded) {
  auto self = executable_path();
  ASSERT_TRUE(self.ok());
  SetEnvironmentVariableW(L"VELKA_HANG", L"1");
  ProcessOptions options;
  options.no_window = true;
  options.time_limit = std::chrono::milliseconds(500);
  const std::vector<std::string> args = {"--gtest_filter=WinProcess.Hang"};
  const auto start = monotonic_now();
  auto waited = run_and_wait(self->string(), args, options);
  auto captured = run_and_capture(self->string(), args, options);
  SetEnvironmentVariableW(L"VELKA_HANG", nullptr);
  // Far below the child's 60 s.
  EXPECT_LT(monotonic_now() - start, std::chrono::seconds(30));
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().text, kChildTimedOut);
  ASSERT_FALSE(captured.ok());
  EXPECT_EQ(captured.error().text, kChildTimedOut);

  // With ample time the same options must leave a quick child's exit code and output untouched.
  options.time_limit = std::chrono::seconds(30);
  // No space before `&`, since echo would print it and the exact comparison below would fail.
  auto quick = run_and_capture("cmd", {"/c", "echo out& exit 3"}, options);
  ASSERT_TRUE(quick.ok()) << quick.error().text;
  EXPECT_EQ(quick->status.code, 3);
  EXPECT_EQ(quick->out, "out\r\n");
}

TEST(WinThread, StackSizeAndJoin) {
  bool ran = false;
  // The size is 8 MiB. `ran` is captured by reference, so the join has to come before it is read.
  auto thread = start_thread([&] { ran = true; }, {"velka-context", 8u << 20});
  ASSERT_TRUE(thread.ok());
  ASSERT_TRUE(join_thread(*thread).ok());
  EXPECT_TRUE(ran);
}

TEST(WinText, Utf16RoundTrip) {
  // Characters of one, two and four UTF-8 bytes; the last needs a surrogate pair in UTF-16.
  const std::string text = "a\xD8\xA7\xF0\x9F\x98\x80";
  EXPECT_EQ(from_wide(to_wide(text)), text);
  // Has no terminating zero, so the views below pass the length of 2 themselves.
  const wchar_t lone[] = {L'a', 0xDC00};
  EXPECT_FALSE(is_valid_utf16(std::wstring_view(lone, 2)));
  EXPECT_EQ(from_wide(std::wstring_view(lone, 2)), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace velka::platform
