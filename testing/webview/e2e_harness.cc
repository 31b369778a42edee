/*
 * Gives tests a private X display, child processes to run scenarios in, and a loopback web server
 * whose pages report back. A display has to be started first, because run_scenario hands its name
 * to the child; stop_test_display then ends both display programs. Each child process is started
 * through spawn, and run_scenario gathers its child's output until end of file or the deadline.
 * TestHttpServer answers each connection on a thread of its own and turns a /report request into a
 * Mailbox line, which wakes the test threads waiting there. The server keeps a reference to the
 * mailbox, so the mailbox must outlive it.
 */
#include "testing/webview/e2e_harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace velka::platform::e2e {
namespace {

// Returns the child's pid, or 0 when it could not be started. Input comes from /dev/null; output
// and errors share stdout_fd, or are dropped when it is negative. The dup2 copies stay open across
// the exec, while descriptors marked O_CLOEXEC close there.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env,
            int stdout_fd, int keep_fd) {
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  for (const auto& e : extra_env) env_text.push_back(e);
  std::vector<char*> args, env;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Pointers are taken only once env_text has stopped growing, since a reallocation would move its
  // strings and leave earlier pointers dangling.
  for (const auto& e : env_text) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  posix_spawn_file_actions_adddup2(&actions, null_fd, 0);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd >= 0 ? stdout_fd : null_fd, 1);
  posix_spawn_file_actions_adddup2(&actions, stdout_fd >= 0 ? stdout_fd : null_fd, 2);
  // The target number 3 must match the "-displayfd 3" that start_test_display gives Xvfb.
  if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, keep_fd, 3);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(null_fd);
  return rc == 0 ? pid : 0;
}

// Asks politely, then polls for about a second (50 times 20 ms) before killing. A pid of 0, which
// spawn returns on failure, must stop here: kill would send the signal to the caller's whole
// process group.
void stop_pid(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  int status;
  for (int i = 0; i < 50; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return;
    usleep(20000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
}

}  // namespace

TestDisplay start_test_display() {
  TestDisplay display;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return display;
  display.xvfb = spawn(
      {"Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"},
      {}, -1, fds[1]);
  // With the parent's copy of the write end closed, the read below sees end of file if Xvfb exits
  // without naming a display.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Xvfb writes its display number and a newline once it is ready, so "99\n" gives the name ":99".
  // The ten seconds apply to each wait for a byte, not to the whole number.
  while (poll(&p, 1, 10000) > 0) {
    char c;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  close(fds[0]);
  if (number.empty()) {
    stop_pid(display.xvfb);
    display.xvfb = 0;
    return display;
  }
  display.name = ":" + number;
  display.openbox = spawn({"openbox"}, {"DISPLAY=" + display.name}, -1, -1);
  // openbox takes the display in well under a second; windows made before that still work,
  // but focus and maximize need it.
  usleep(700000);
  return display;
}

void stop_test_display(TestDisplay& display) {
  stop_pid(display.openbox);
  stop_pid(display.xvfb);
  display = TestDisplay();
}

ScenarioRun run_scenario(const std::string& name, const std::string& display,
                         std::chrono::seconds timeout) {
  ScenarioRun run;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return run;
  // The path /proc/self/exe names the running binary, so the child is this same test program.
  // GDK_BACKEND keeps GTK on the X display given here.
  pid_t pid = spawn({"/proc/self/exe", "--scenario=" + name},
                    {"DISPLAY=" + display, "WEBKIT_DISABLE_DMABUF_RENDERER=1",
                     "WEBKIT_DISABLE_COMPOSITING_MODE=1", "GDK_BACKEND=x11"},
                    fds[1], -1);
  // While this process held the write end, the loop below would never reach end of file.
  close(fds[1]);
  auto deadline = std::chrono::steady_clock::now() + timeout;
  bool killed = false;
  while (true) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.output += "\n[test harness: scenario timed out, killed]\n";
      kill(pid, SIGKILL);
      killed = true;
      break;
    }
    pollfd p{fds[0], POLLIN, 0};
    // Waits at most a second at a time and never past the deadline; after a wait without data the
    // loop goes round and checks the time left again.
    int ready = poll(&p, 1, static_cast<int>(std::min<long>(left.count(), 1000)));
    if (ready <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // After a timeout exit_code keeps its -1, and the output carries the harness's own line about
  // the kill.
  if (WIFEXITED(status) && !killed) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}

void Mailbox::post(std::string line) {
  {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  changed_.notify_all();
}

// Lines are never removed, so one posted before the call matches at once, and asking again with
// the same prefix gives the same first line. Returns nullopt when the time runs out.
std::optional<std::string> Mailbox::wait_for(const std::string& prefix,
                                             std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  std::optional<std::string> found;
  changed_.wait_for(lock, timeout, [&] {
    for (const auto& line : lines_) {
      if (line.rfind(prefix, 0) == 0) {
        found = line;
        return true;
      }
    }
    return false;
  });
  return found;
}

bool Mailbox::has(const std::string& prefix) {
  std::lock_guard lock(mutex_);
  for (const auto& line : lines_) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Counts over everything posted so far, so `count` is a total since the mailbox was made, not a
// number of new lines.
bool Mailbox::wait_count(const std::string& prefix, size_t count,
                         std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] {
    size_t seen = 0;
    for (const auto& line : lines_) {
      if (line.rfind(prefix, 0) == 0) ++seen;
    }
    return seen >= count;
  });
}

std::vector<std::string> Mailbox::lines() {
  std::lock_guard lock(mutex_);
  return lines_;
}

// Turns "a%20b+c" into "a b c". A percent sign without two characters after it, or not followed by
// a hex digit, is kept as it stands.
std::string percent_decode_query(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int value = 0;
      if (sscanf(text.substr(i + 1, 2).c_str(), "%2x", &value) == 1) {
        out.push_back(static_cast<char>(value));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i] == '+' ? ' ' : text[i]);
  }
  return out;
}

TestHttpServer::TestHttpServer(Mailbox& mailbox) : mailbox_(mailbox) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port; getsockname reads it back for url(). The socket
  // already listens before the constructor returns, so pages can be loaded straight away.
  address.sin_port = 0;
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  listen(listener_, 64);
  socklen_t length = sizeof address;
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] {
    while (true) {
      int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      std::thread([this, connection] { serve(connection); }).detach();
    }
  });
}

TestHttpServer::~TestHttpServer() {
  // The shutdown makes the accept4 that blocks the acceptor thread fail, which ends its loop; on
  // Linux closing the descriptor alone would not wake it, and the join would hang.
  shutdown(listener_, SHUT_RDWR);
  close(listener_);
  if (acceptor_.joinable()) acceptor_.join();
}

void TestHttpServer::add_page(std::string path, std::string html) {
  std::lock_guard lock(pages_mutex_);
  pages_[std::move(path)] = std::move(html);
}

std::string TestHttpServer::url(const std::string& host, const std::string& path) const {
  return "http://" + host + ":" + std::to_string(port_) + path;
}

// Only the request line counts: "GET /report?hi HTTP/1.1" gives the path "/report" and the query
// "hi". Headers are read up to the blank line and then ignored.
void TestHttpServer::serve(int connection) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = read(connection, buffer, sizeof buffer);
    if (n <= 0) break;
    request.append(buffer, static_cast<size_t>(n));
  }
  std::string target;
  size_t first_space = request.find(' ');
  if (first_space != std::string::npos) {
    size_t second_space = request.find(' ', first_space + 1);
    target = request.substr(first_space + 1, second_space - first_space - 1);
  }
  std::string path = target.substr(0, target.find('?'));
  std::string query =
      target.find('?') == std::string::npos ? "" : target.substr(target.find('?') + 1);
  std::string status = "200 OK";
  std::string type = "text/html; charset=utf-8";
  std::string body;
  if (path == "/report") {
    mailbox_.post(percent_decode_query(query));
    type = "image/gif";
  } else {
    if (path == "/slow") {
      mailbox_.post("requested:/slow");
      // Sleeps before taking pages_mutex_, so that other connections are served meanwhile.
      std::this_thread::sleep_for(std::chrono::seconds(3));
    }
    std::lock_guard lock(pages_mutex_);
    auto it = pages_.find(path);
    if (it == pages_.end()) {
      status = "404 Not Found";
      body = "not found";
    } else {
      body = it->second;
    }
  }
  std::string head =
      "HTTP/1.1 " + status + "\r\nContent-Type: " + type +
      "\r\nCache-Control: no-store\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n";
  std::string reply = head + body;
  size_t sent = 0;
  // A write may take only part of the reply, so the loop goes on from the first unsent byte.
  while (sent < reply.size()) {
    ssize_t n = write(connection, reply.data() + sent, reply.size() - sent);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(connection);
}

}  // namespace velka::platform::e2e
