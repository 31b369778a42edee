/*
 * Starts real programs through the process functions and checks what they get and what comes back:
 * arguments, descriptors, exit status, captured output and time limits. It relies on a POSIX shell
 * and on /proc and /dev/fd. Results that appear only after a call has returned, such as a detached
 * child's file or a killed grandchild's end, are polled for a bounded time. Tests that close
 * standard streams or end the process run in a forked death-test child, so the test runner keeps
 * its own.
 */
#include "platform/os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/file.h"

namespace velka::platform {
namespace {

TEST(Process, ArgumentsReachTheChildUnchangedWithoutAShell) {
  // Each argument arrives as one word, shell syntax and all.
  auto out = run_and_capture("printf", {"%s|", "a b", "$(id)", "; rm -rf /", "*"});
  ASSERT_TRUE(out.ok());
  EXPECT_TRUE(out->status.success());
  // printf reuses its format for each further argument, so every word is followed by a bar; a
  // shell would have run `id` and expanded `*`.
  EXPECT_EQ(out->out, "a b|$(id)|; rm -rf /|*|");
}

TEST(Process, ExitStatusAndBothStreams) {
  auto out = run_and_capture("sh", {"-c", "echo out; echo err >&2; exit 3"});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->status.code, 3);
  EXPECT_EQ(out->out, "out\n");
  EXPECT_EQ(out->err, "err\n");

  // `$$` is the shell's own id, so it ends by a signal: `code` stays empty and only `signal` is
  // set.
  auto killed = run_and_wait("sh", {"-c", "kill -9 $$"});
  ASSERT_TRUE(killed.ok());
  EXPECT_FALSE(killed->code.has_value());
  EXPECT_EQ(killed->signal, 9);
}

// 300000 bytes overfill a default Linux pipe (65536). A parent that read one stream to its end
// first would wait forever, with the child stuck writing the other.
TEST(Process, CaptureDoesNotDeadlockOnLargeOutputOnBothStreams) {
  auto out =
      run_and_capture("sh", {"-c", "head -c 300000 /dev/zero; head -c 300000 /dev/zero >&2"});
  ASSERT_TRUE(out.ok());
  EXPECT_EQ(out->out.size(), 300000u);
  EXPECT_EQ(out->err.size(), 300000u);
}

TEST(Process, AChildGetsOnlyItsStandardStreams) {
  // A descriptor of ours without close-on-exec, as some libraries open theirs.
  const int ours = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(ours, 3);
  const std::string probe =
      "test -e /dev/fd/" + std::to_string(ours) + " && echo open || echo closed";
  auto captured = run_and_capture("sh", {"-c", probe});
  ASSERT_TRUE(captured.ok());
  EXPECT_EQ(captured->out, "closed\n");
  // Without a pipe to read, the answer comes as the exit status; this run sets up its streams
  // differently from the capture above.
  auto waited = run_and_wait("sh", {"-c", "test ! -e /dev/fd/" + std::to_string(ours)});
  ::close(ours);
  ASSERT_TRUE(waited.ok());
  EXPECT_TRUE(waited->success());
}

TEST(Process, MissingProgramIsAStartFailureWithTheSystemText) {
  // The first name is searched for on PATH, the second has a slash and is tried as it stands. Both
  // fail at the start itself, so even start_detached can report them.
  for (const char* program : {"velka-no-such-program", "/nonexistent/velka"}) {
    auto wait = run_and_wait(program, {});
    ASSERT_FALSE(wait.ok());
    EXPECT_EQ(wait.error().text, "No such file or directory (os error 2)");
    EXPECT_FALSE(run_and_capture(program, {}).ok());
    EXPECT_FALSE(start_detached(program, {}).ok());
  }
}

TEST(Process, DiscardedStreamsAndDetachedStart) {
  ProcessOptions discarded;
  discarded.stdin_mode = discarded.stdout_mode = discarded.stderr_mode = Stdio::kDiscard;
  // `read` meets the end of the null device at once instead of waiting for a terminal.
  auto wait = run_and_wait("sh", {"-c", "echo hidden; read x; exit 0"}, discarded);
  ASSERT_TRUE(wait.ok());
  EXPECT_TRUE(wait->success());

  char tmpl[] = "/tmp/velka-detached-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::filesystem::path marker = std::filesystem::path(tmpl) / "ran";
  ASSERT_TRUE(start_detached("touch", {marker.string()}).ok());
  // The start does not wait for `touch`, so the file gets up to 200 turns of 10 ms, about 2 s, to
  // appear.
  for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) {
    sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  std::filesystem::remove_all(tmpl);
}

ProcessOptions limited(std::chrono::milliseconds limit) {
  ProcessOptions options;
  options.stdout_mode = Stdio::kDiscard;  // for run_and_wait
  options.time_limit = limit;
  return options;
}

// Whether process `pid` is gone or only a zombie waiting for whoever adopted it.
bool ended(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The program name stands in parentheses and may itself hold spaces or `)`, so the state is
  // taken after the last one: `12 (sleep) Z 1` gives ` Z `.
  const size_t close = line.rfind(')');
  return close != std::string::npos && line.compare(close + 1, 3, " Z ") == 0;
}

TEST(Process, AChildPastItsTimeLimitIsKilledWithWhatItStarted) {
  char tmpl[] = "/tmp/velka-limit-XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string pid_file = std::string(tmpl) + "/grandchild";
  // The child starts a grandchild that would outlive it, then hangs; the capture also has a
  // grandchild that holds the output pipe after the child itself ended.
  const std::string hang = "sleep 60 & echo $! > " + pid_file + "; echo partial; wait";
  struct Case {
    const char* what;
    std::function<Error()> run;
  } cases[] = {
      {"wait",
       [&] {
         return run_and_wait("sh", {"-c", hang}, limited(std::chrono::milliseconds(300))).error();
       }},
      {"capture",
       [&] {
         return run_and_capture("sh", {"-c", hang}, limited(std::chrono::milliseconds(300)))
             .error();
       }},
      {"capture, pipe held by a grandchild",
       [&] {
         // The shell exits at once but stays unreaped while the pipes are open, so its group can
         // still be killed by its number and the sleep goes with it.
         return run_and_capture("sh", {"-c", "sleep 60 & echo $! > " + pid_file + "; exit 0"},
                                limited(std::chrono::milliseconds(300)))
             .error();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A number left by the previous case would otherwise be read as this one's grandchild.
    std::filesystem::remove(pid_file);
    const MonotonicTime start = monotonic_now();
    const Error error = c.run();
    // Far below the child's 60 s: the run gave up at its limit.
    EXPECT_LT(monotonic_now() - start, std::chrono::seconds(20));
    EXPECT_EQ(error.text, kChildTimedOut);
    std::ifstream in(pid_file);
    std::string grandchild;
    ASSERT_TRUE(std::getline(in, grandchild));
    // The run reaps only its own child, so the grandchild's end may show a little after the call
    // returns.
    for (int i = 0; i < 200 && !ended(grandchild); ++i) sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(ended(grandchild)) << grandchild;
  }
  std::filesystem::remove_all(tmpl);
}

TEST(Process, AChildWithinItsTimeLimitIsAnOrdinaryRun) {
  const auto options = limited(std::chrono::seconds(20));
  auto captured = run_and_capture("sh", {"-c", "echo out; echo err >&2; exit 3"}, options);
  ASSERT_TRUE(captured.ok());
  EXPECT_EQ(captured->status.code, 3);
  EXPECT_EQ(captured->out, "out\n");
  EXPECT_EQ(captured->err, "err\n");
  auto big = run_and_capture("head", {"-c", "300000", "/dev/zero"}, options);
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->out.size(), 300000u);
  // Looks at the child come after 1, 2, 4, 8 and then every 10 ms, so a 200 ms run goes through
  // many of them before its status arrives.
  auto waited = run_and_wait("sh", {"-c", "sleep 0.2; exit 4"}, options);
  ASSERT_TRUE(waited.ok());
  EXPECT_EQ(waited->code, 4);
  EXPECT_FALSE(run_and_wait("velka-no-such-program", {}, options).ok());
}

// In a child of the test (the death-test fork): closes `closed`, mends, and answers 0 when each
// closed stream is now the null device, open the right way, and a file opened afterwards takes
// a number above the three.
int closed_streams_outcome(const std::vector<int>& closed) {
  for (int fd : closed) ::close(fd);
  if (!open_missing_standard_streams().ok()) return 10;
  for (int fd : closed) {
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    // The exit code names the failed check and the stream: 21 means stream 1 is not the null
    // device, 32 that stream 2 has the wrong access mode.
    if (ec || target != "/dev/null") return 20 + fd;
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != (fd == 0 ? O_RDONLY : O_WRONLY)) return 30 + fd;
  }
  // open takes the lowest free number, so a result of 2 or less would reveal a stream still
  // closed.
  return ::open("/proc/self/cmdline", O_RDONLY) > 2 ? 0 : 40;
}

TEST(ProcessDeathTest, ClosedStandardStreamsAreOpenedOnTheNullDevice) {
  // The sets cover single streams, a gap as in {0, 2}, all three, and none, where nothing may
  // change.
  for (const std::vector<int>& closed :
       std::vector<std::vector<int>>{{0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}, {}}) {
    SCOPED_TRACE(::testing::PrintToString(closed));
    EXPECT_EXIT(std::_Exit(closed_streams_outcome(closed)), ::testing::ExitedWithCode(0), "");
  }
}

TEST(ProcessDeathTest, FatalErrorWritesItsMessageAndEndsAbnormally) {
  // EXPECT_DEATH looks for the text in the child's standard error and accepts any unsuccessful
  // end; exit_process must deliver its exact code.
  EXPECT_DEATH(fatal_error("unable to create thread with 8MiB stack"),
               "unable to create thread with 8MiB stack");
  EXPECT_EXIT(exit_process(2), ::testing::ExitedWithCode(2), "");
}

}  // namespace
}  // namespace velka::platform
