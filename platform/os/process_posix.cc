#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "platform/os/thread.h"

extern char** environ;

namespace velka::platform {
namespace {

// posix_spawn's file actions and attributes, released by scope.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
    // The shell may ignore or block signals; a child starts with the defaults.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setflags(&attr_, flags_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void apply(int fd, Stdio mode) {
    if (mode == Stdio::kDiscard) {
      posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                       0);
    }
  }
  void redirect(int fd, int to) { posix_spawn_file_actions_adddup2(&actions_, to, fd); }
  // The child leads a process group of its own, so that it can be killed with what it started.
  void own_group() {
    posix_spawnattr_setpgroup(&attr_, 0);
    flags_ |= POSIX_SPAWN_SETPGROUP;
    posix_spawnattr_setflags(&attr_, flags_);
  }

  Result<pid_t> spawn(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Last, after the dup2s: a descriptor some library opened without close-on-exec (the HTTP
    // library's sockets among them) would otherwise live on in the child, keeping connections
    // and files open for as long as it runs.
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    pid_t pid;
    const int err = posix_spawnp(&pid, program.c_str(), &actions_, &attr_, argv.data(), environ);
    if (err != 0) return Error::from_errno(err);
    return pid;
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
  short flags_ = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
};

ExitStatus exit_status(int status) {
  ExitStatus result;
  if (WIFEXITED(status)) {
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

Result<ExitStatus> wait_for(pid_t pid) {
  int status;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return Error::from_errno(errno);
  }
  return exit_status(status);
}

// When a run with a time limit ends; none without one.
using Deadline = std::optional<MonotonicTime>;

Deadline deadline_of(const ProcessOptions& options) {
  if (!options.time_limit) return std::nullopt;
  return monotonic_now() + *options.time_limit;
}

// Kills the group that `pid` leads (the child has not been reaped, so the number is still its
// own) and reaps the child; the run has failed.
Error kill_timed_out(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  (void)wait_for(pid);
  return Error::message(std::string(kChildTimedOut));
}

// Waits for the child until `deadline`, looking again at short and growing intervals (1 ms up
// to 10 ms), then ends it.
Result<ExitStatus> wait_for(pid_t pid, const Deadline& deadline) {
  if (!deadline) return wait_for(pid);
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return exit_status(status);
    if (done < 0 && errno != EINTR) return Error::from_errno(errno);
    const MonotonicTime now = monotonic_now();
    if (now >= *deadline) return kill_timed_out(pid);
    sleep_for(std::min<std::chrono::nanoseconds>(pause, *deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(10));
  }
}

// Both ends close when the object goes.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Result<void> open() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Error::from_errno(errno);
    read_end = fds[0];
    write_end = fds[1];
    return {};
  }
  void close_write() {
    if (write_end != -1) ::close(write_end);
    write_end = -1;
  }
  ~Pipe() {
    if (read_end != -1) ::close(read_end);
    close_write();
  }
};

Result<pid_t> spawn_with(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options) {
  SpawnSetup setup;
  setup.apply(0, options.stdin_mode);
  setup.apply(1, options.stdout_mode);
  setup.apply(2, options.stderr_mode);
  if (options.time_limit) setup.own_group();
  return setup.spawn(program, args);
}

}  // namespace

Result<ExitStatus> run_and_wait(const std::string& program, const std::vector<std::string>& args,
                                const ProcessOptions& options) {
  const Deadline deadline = deadline_of(options);
  auto pid = spawn_with(program, args, options);
  if (!pid) return pid.error();
  return wait_for(*pid, deadline);
}

Result<CapturedOutput> run_and_capture(const std::string& program,
                                       const std::vector<std::string>& args,
                                       const ProcessOptions& options) {
  const Deadline deadline = deadline_of(options);
  Pipe out, err;
  if (auto r = out.open(); !r) return r.error();
  if (auto r = err.open(); !r) return r.error();
  SpawnSetup setup;
  setup.apply(0, Stdio::kDiscard);
  setup.redirect(1, out.write_end);
  setup.redirect(2, err.write_end);
  if (options.time_limit) setup.own_group();
  auto pid = setup.spawn(program, args);
  if (!pid) return pid.error();
  out.close_write();
  err.close_write();

  CapturedOutput captured;
  struct pollfd fds[2] = {{out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}};
  std::string* sinks[2] = {&captured.out, &captured.err};
  int open_count = 2;
  char buffer[65536];
  while (open_count > 0) {
    int wait_ms = -1;
    if (deadline) {
      const MonotonicTime now = monotonic_now();
      if (now >= *deadline) return kill_timed_out(*pid);
      // Rounded up, so that the last turn does not spin at zero.
      wait_ms =
          static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
    }
    if (::poll(fds, 2, wait_ms) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  auto status = wait_for(*pid, deadline);
  if (!status) return status.error();
  captured.status = *status;
  return captured;
}

Result<void> start_detached(const std::string& program, const std::vector<std::string>& args,
                            const ProcessOptions& options) {
  auto pid = spawn_with(program, args, options);
  if (!pid) return pid.error();
  // Reap the child when it ends so that it never lingers as a zombie. Without a thread for that
  // (the system refused one) the child still runs; it only waits as a zombie for our exit.
  if (auto reaper = start_thread([child = *pid] { (void)wait_for(child); }); reaper) {
    reaper->detach();
  }
  return {};
}

Result<void> open_missing_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: `fd` itself, as every lower one is open by now.
    const int opened = ::open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_NOCTTY);
    if (opened < 0) return Error::from_errno(errno);
    if (opened != fd) {
      const int moved = ::dup2(opened, fd);
      const int err = errno;
      ::close(opened);
      if (moved < 0) return Error::from_errno(err);
    }
  }
  return {};
}

uint32_t current_process_id() {
  return static_cast<uint32_t>(::getpid());
}

}  // namespace velka::platform
