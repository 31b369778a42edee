// Child processes, started from a program name and separate arguments, never through a shell.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/result.h"

namespace velka::platform {

enum class Stdio { kInherit, kDiscard };

struct ProcessOptions {
  Stdio stdin_mode = Stdio::kInherit;
  Stdio stdout_mode = Stdio::kInherit;
  Stdio stderr_mode = Stdio::kInherit;
  bool no_window = false;  // CREATE_NO_WINDOW on Windows; nothing elsewhere
  // run_and_wait and run_and_capture only: when the child has not ended this long after its
  // start, it is killed with everything it started (its own process group on POSIX, a job
  // object on Windows) and reaped, and the run fails with kChildTimedOut.
  std::optional<std::chrono::milliseconds> time_limit;
};

inline constexpr std::string_view kChildTimedOut = "the program did not end in time";
// The limit for a helper program that the main thread waits for (a registry query, the speech
// tool): long enough for a slow start, short enough that windows and commands do not freeze.
inline constexpr std::chrono::milliseconds kHelperTimeLimit{3000};

struct ExitStatus {
  std::optional<int> code;  // none when the child was ended by a signal
  int signal = 0;
  bool success() const { return code && *code == 0; }
};

struct CapturedOutput {
  ExitStatus status;
  std::string out;
  std::string err;
};

// `program` is looked up on PATH when it has no slash. A program that cannot be started is an
// error with the system's text; its exit status is never an error.
Result<ExitStatus> run_and_wait(const std::string& program, const std::vector<std::string>& args,
                                const ProcessOptions& options = {});
// Standard output and error are collected; standard input is the null device.
Result<CapturedOutput> run_and_capture(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const ProcessOptions& options = {});
// Starts the child and does not wait; the child is reaped without the caller's help.
Result<void> start_detached(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options = {});

// Opens every one of the standard streams 0, 1 and 2 that is not open on the null device, so
// that a descriptor the program opens later (a socket, a file) never takes a standard number
// and receives what is written to that stream. Run first in `main`, while no other thread
// exists. An error when the null device cannot be opened. Nothing to do on Windows, where a
// missing standard handle stays missing and no handle of the program's ever takes its place.
Result<void> open_missing_standard_streams();

uint32_t current_process_id();
[[noreturn]] void exit_process(int code);
// Writes `message` to standard error and ends the process at once with an abnormal status.
[[noreturn]] void fatal_error(std::string_view message);

}  // namespace velka::platform
