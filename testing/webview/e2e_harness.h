// What the window service's end-to-end tests stand on: a private X display (Xvfb with openbox),
// a scenario run as a child process of the test binary (run_app ends its process), a small HTTP
// server on loopback for test pages, and a mailbox for what pages report.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace velka::platform::e2e {

struct TestDisplay {
  pid_t xvfb = 0;
  pid_t openbox = 0;
  std::string name;  // ":N"
};
// Starts Xvfb on a free display (-displayfd) and openbox on it; empty name on failure.
TestDisplay start_test_display();
void stop_test_display(TestDisplay& display);

struct ScenarioRun {
  int exit_code = -1;  // -1 when ended by a signal
  int signal = 0;
  std::string output;  // standard output and error together
};
// Runs this binary again with "--scenario=<name>" on `display`; kills it after `timeout`.
ScenarioRun run_scenario(const std::string& name, const std::string& display,
                         std::chrono::seconds timeout = std::chrono::seconds(120));

// Lines that pages, handlers and test threads post; waited for with a deadline.
class Mailbox {
 public:
  void post(std::string line);
  // The first line that starts with `prefix`, waiting up to `timeout` for it.
  std::optional<std::string> wait_for(const std::string& prefix,
                                      std::chrono::milliseconds timeout = std::chrono::seconds(20));
  bool has(const std::string& prefix);
  // Waits until at least `count` lines start with `prefix`.
  bool wait_count(const std::string& prefix, size_t count,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::vector<std::string> lines();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// HTTP/1.1 on 127.0.0.1 with Connection: close. GET /report?<text> posts the decoded text to the
// mailbox; /slow posts "requested:/slow" and
// answers three seconds later; other paths come from the page table.
class TestHttpServer {
 public:
  explicit TestHttpServer(Mailbox& mailbox);
  ~TestHttpServer();
  int port() const { return port_; }
  void add_page(std::string path, std::string html);
  std::string url(const std::string& host, const std::string& path) const;

 private:
  void serve(int connection);
  Mailbox& mailbox_;
  int listener_ = -1;
  int port_ = 0;
  std::mutex pages_mutex_;
  std::map<std::string, std::string> pages_;
  std::thread acceptor_;
};

std::string percent_decode_query(const std::string& text);

}  // namespace velka::platform::e2e
