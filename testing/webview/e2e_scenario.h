// The child side of the window service's end-to-end tests: what every scenario shares (the
// page server, the mailbox, the checks, a command handler and the application's definition).
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/webview/webview.h"
#include "platform/webview/webview_core.h"
#include "testing/webview/e2e_harness.h"
#include "testing/webview/e2e_pages.h"

namespace velka::platform::e2e {

std::string replace_all(std::string text, const std::string& from, const std::string& to);

// One scenario's shared pieces: the server, the mailbox and the list of failed checks.
struct Scenario {
  Mailbox mail;
  TestHttpServer server{mail};
  std::atomic<int> failures{0};
  std::mutex calls_mutex;
  std::vector<std::string> handled;     // every name that reached the command handler
  std::vector<std::string> authorized;  // "name origin-kind"

  std::string a(const std::string& path) const { return server.url("127.0.0.1", path); }
  std::string b(const std::string& path) const { return server.url("localhost", path); }
  std::string page(const char* text) const {
    std::string html = replace_all(text, "@BEACON@", kBeacon);
    html = replace_all(html, "@A@", a(""));
    return replace_all(html, "@B@", b(""));
  }
  void check(bool ok, const std::string& what) {
    if (ok) return;
    ++failures;
    std::printf("CHECK FAILED: %s\n", what.c_str());
    std::fflush(stdout);
  }
  bool was_handled(const std::string& name) {
    std::lock_guard lock(calls_mutex);
    return std::find(handled.begin(), handled.end(), name) != handled.end();
  }
  void finish(ShellApp app, int ok_code = 0) {
    std::printf("SCENARIO END failures=%d\n", failures.load());
    std::fflush(stdout);
    app.exit_app(failures ? 1 : ok_code);
  }
  bool allowed_origin(const CallOrigin& origin) const {
    return origin.local ||
           (origin.scheme == "http" && origin.host == "127.0.0.1" && origin.port == server.port());
  }
};

// Waits until `window` shows `url`, asking from this (non-main) thread.
bool wait_for_url(const ShellWindow& window, const std::string& url);
// Runs a script in the channel's isolated world, with `key` and `view` defined, and hands back
// its (awaited) string result.
std::string run_in_channel_world(const ShellWindow& window, const std::string& body,
                                 const std::string& key, const std::string& view);
// Lets pages open popups without a user gesture.
void allow_popups(WebKitWebView* native);
WindowOptions window_at(std::string label, std::string url);
// The global API, a 16x16 icon, and a table that allows the loopback origin (not the foreign
// one), except for windows labelled velka-game and for the command denied_cmd.
AppDefinition test_definition(Scenario& s);
std::string brotli(const std::string& text);
// Runs the application with the shared command handler; a watchdog ends a stuck scenario.
[[noreturn]] void run(Scenario& s, std::function<Result<void>(ShellApp)> setup,
                      AppDefinition definition);

int run_named_scenario(const std::string& name);

}  // namespace velka::platform::e2e
