// The window service in real windows: each scenario runs run_app in a child process on a
// private Xvfb display with openbox, loads pages from a loopback HTTP server and reports what it
// saw; the parent test checks the report and the child's exit status.
#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <iostream>
#include <set>
#include <string>

#include "platform/os/json.h"
#include "platform/webview/command_arg.h"
#include "platform/webview/e2e_harness.h"
#include "platform/webview/webview.h"
#include "platform/webview/page_scripts.h"
#include "platform/webview/webview_core.h"
#include "platform/webview/webview_e2e_pages.h"

namespace velka::platform::e2e {
namespace {

using namespace std::chrono_literals;

// --- the child side ---

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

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
    return origin.local || (origin.scheme == "http" && origin.host == "127.0.0.1" &&
                            origin.port == server.port());
  }
};

void start_watchdog() {
  std::thread([] {
    std::this_thread::sleep_for(100s);
    std::printf("WATCHDOG: the scenario did not end\n");
    std::fflush(stdout);
    std::_Exit(98);
  }).detach();
}

// Waits until `window` shows `url`, asking from this (non-main) thread.
bool wait_for_url(const ShellWindow& window, const std::string& url) {
  for (int i = 0; i < 400; ++i) {
    auto current = window.current_url();
    if (current && *current == url) return true;
    std::this_thread::sleep_for(25ms);
  }
  return false;
}

// Runs a script in the channel's isolated world and hands back its (awaited) string result.
std::string run_in_channel_world(const ShellWindow& window, const std::string& body,
                                 const std::string& key, const std::string& view) {
  auto done = std::make_shared<std::promise<std::string>>();
  auto future = done->get_future();
  std::string source =
      "const key = \"" + key + "\";\nconst view = \"" + view + "\";\n" + body;
  (void)window.with_native_webview([done, source](NativeWebview native) {
    webkit_web_view_call_async_javascript_function(
        static_cast<WebKitWebView*>(native), source.c_str(), -1, nullptr,
        webview_detail::kChannelWorld, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<std::promise<std::string>>> done(
              static_cast<std::shared_ptr<std::promise<std::string>>*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(view), result, &error);
          if (!value) {
            (*done)->set_value(std::string("error: ") + (error ? error->message : "?"));
            if (error) g_error_free(error);
            return;
          }
          char* text = jsc_value_to_string(value);
          (*done)->set_value(text ? text : "");
          g_free(text);
          g_object_unref(value);
        },
        new std::shared_ptr<std::promise<std::string>>(done));
  });
  if (future.wait_for(20s) != std::future_status::ready) return "timeout";
  return future.get();
}

void allow_popups(NativeWebview native) {
  WebKitSettings* settings = webkit_web_view_get_settings(static_cast<WebKitWebView*>(native));
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
}

WindowOptions window_at(std::string label, std::string url) {
  WindowOptions options;
  options.label = std::move(label);
  options.url = WindowUrl::external(std::move(url));
  options.title = "test";
  options.inner_size = {640, 480};
  return options;
}

// The command handler every scenario shares.
bool test_handler(Scenario& s, CommandCall& call) {
  {
    std::lock_guard lock(s.calls_mutex);
    s.handled.push_back(call.name);
  }
  const std::string& name = call.name;
  if (name == "echo") {
    call.responder.respond(call.args);
  } else if (name == "report") {
    s.mail.post("report:" + json_write(call.args));
    call.responder.respond(Json(nullptr));
  } else if (name == "later") {
    std::thread([responder = std::move(call.responder)]() mutable {
      std::this_thread::sleep_for(50ms);
      responder.respond(Json{{"from", "thread"}});
    }).detach();
  } else if (name == "twice") {
    call.responder.respond(Json(1));
    call.responder.respond(Json(2));
    call.responder.reject("third");
  } else if (name == "throws") {
    throw std::runtime_error("boom");
  } else if (name == "bytes") {
    Json bytes = Json::array();
    for (unsigned char c : call.bytes.value_or("none")) bytes.push_back(c);
    auto value = command_arg(call, "data");
    call.responder.respond(Json{{"bytes", bytes}, {"as_arg", value ? "" : value.error().text}});
  } else if (name == "length") {
    auto data = command_arg(call, "data");
    call.responder.respond(data ? Json(data->size()) : Json(data.error().text));
  } else if (name == "shape") {
    // The arguments with each long string replaced by its length and its last three bytes.
    std::function<Json(const Json&)> shape = [&shape](const Json& value) -> Json {
      if (value.is_string() && value.get_ref<const std::string&>().size() > 100) {
        const auto& text = value.get_ref<const std::string&>();
        std::string tail;
        for (char c : text.substr(text.size() - 3)) {
          char hex[4];
          std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(c));
          tail += hex;
        }
        return Json::array({text.size(), tail});
      }
      if (value.is_object() || value.is_array()) {
        Json out = value;
        for (auto it = out.begin(); it != out.end(); ++it) *it = shape(*it);
        return out;
      }
      return value;
    };
    call.responder.respond(shape(call.args));
  } else if (name == "count_keys") {
    call.responder.respond(Json(call.args.size()));
  } else {
    return false;
  }
  return true;
}

AppDefinition test_definition(Scenario& s) {
  AppDefinition definition;
  definition.global_api_scripts = {global_api_script()};
  definition.window_icon_rgba = std::string(16 * 16 * 4, '\x7f');
  definition.authorize = [&s](std::string_view command, std::string_view window,
                              std::string_view webview, const CallOrigin& origin) {
    {
      std::lock_guard lock(s.calls_mutex);
      s.authorized.push_back(std::string(command) + " " + (origin.local ? "local" : origin.host) +
                             " " + std::string(window) + " " + std::string(webview));
    }
    return s.allowed_origin(origin) && window != "velka-game" && command != "denied_cmd";
  };
  return definition;
}

[[noreturn]] void run(Scenario& s, std::function<Result<void>(ShellApp)> setup,
                      AppDefinition definition) {
  start_watchdog();
  Error error = run_app(std::move(definition),
                        [&s](CommandCall& call) { return test_handler(s, call); },
                        std::move(setup));
  std::printf("run_app returned: %s\n", error.text.c_str());
  std::exit(90);
}

// Calls, answers, sub-frames, popups, forged posts, events and a foreign main frame.
[[noreturn]] void scenario_channel() {
  Scenario s;
  s.server.add_page("/main.html", s.page(kMainPage));
  s.server.add_page("/frame.html", s.page(kFramePage));
  s.server.add_page("/frame.js", s.page(kFrameScript));
  s.server.add_page("/listen.html", s.page(kListenPage));
  s.server.add_page("/denied.html", s.page(kDeniedPage));
  s.server.add_page("/foreign.html", s.page(kForeignPage));
  run(
      s,
      [&s](ShellApp app) -> Result<void> {
        auto main = app.create_window(window_at("main", s.a("/main.html")));
        if (!main) return main.error();
        (void)main->with_native_webview(allow_popups);
        std::thread([&s, app, main = *main] {
          auto report = s.mail.wait_for("report:{\"results\"", 60s);
          s.check(report.has_value(), "the main page reported its results");
          if (report) {
            Json r = Json::parse(report->substr(7))["results"];
            s.check(r["echo"]["ok"] == true, "echo answered");
            s.check(r["echo"]["v"] == Json::parse(
                                           R"({"s":"a\ufffdb\ufffdc","n":1,"f":2.5,"neg":-3,"o":{"x":[1,"y",null,true]}})"),
                    "echo gave the arguments back, lone surrogates replaced: " + r["echo"].dump());
            s.check(r["unknown"]["e"] == "Command nope_cmd not found", "unknown: " + r["unknown"].dump());
            s.check(r["denied"]["e"] == "Command denied_cmd not allowed by ACL",
                    "denied: " + r["denied"].dump());
            s.check(r["later"]["v"] == Json{{"from", "thread"}}, "answer from another thread");
            s.check(r["twice"]["v"] == 1, "only the first answer counts: " + r["twice"].dump());
            s.check(r["throws"]["e"] == "boom", "a throwing body answers: " + r["throws"].dump());
            s.check(r["bytes"]["v"]["bytes"] == Json::parse("[0,1,255,128]"),
                    "bytes payload: " + r["bytes"].dump());
            s.check(r["bytes"]["v"]["as_arg"] ==
                        "invalid args `data` for command `bytes`: command bytes expected a value "
                        "for key data but the IPC call used a bytes payload",
                    "named argument of a bytes call: " + r["bytes"].dump());
            s.check(r["no_args"]["v"] == Json::object(), "no arguments: an empty object");
            s.check(r["deep"]["e"] == "invalid args for command `echo`: recursion limit exceeded",
                    "deep nesting refused: " + r["deep"].dump());
            s.check(r["deeper"]["ok"] == false, "very deep nesting refused: " + r["deeper"].dump());
            s.check(r["big"]["v"] == (8u << 20) + 2, "8 MiB string whole: " + r["big"].dump());
            s.check(r["wide"]["v"] == 100000, "100000 keys: " + r["wide"].dump());
            s.check(r["shapes"] == Json::parse(R"([
                {"ok":true,"v":{"a":1,"data":[70000,"797979"],"more":[70003,"e282ac"],"z":"s"}},
                {"ok":true,"v":{"data":[70003,"efbfbd"]}},
                {"ok":true,"v":{"nested":{"data":[70000,"797979"]}}},
                {"ok":true,"v":{"__proto__":[70000,"797979"],"b":2}},
                {"ok":true,"v":[[70000,"797979"]]}])"),
                    "large strings in every shape: " + r["shapes"].dump());
            s.check(r["many"] == "all", "5000 calls at once each got its own answer");
            s.check(r["listen"] == "ok", "listening allowed: " + r["listen"].dump());
            s.check(r["key_hidden"] == true, "the page sees neither the key nor the handler");
          }

          struct Probe {
            const char* tag;
            const char* seen;
          } probes[] = {
              {"cross:", "own=undefined,parent=blocked,handler=blocked"},
              {"sandboxed:", "own=undefined,parent=blocked,handler=blocked"},
              {"srcdoc:", "own=undefined,handler=blocked"},
              {"popup:", "own=object,parent=blocked,handler=blocked"},
              {"popup_same:", "own=object,handler=blocked"},
          };
          for (const auto& probe : probes) {
            auto line = s.mail.wait_for(probe.tag);
            s.check(line == std::string(probe.tag) + probe.seen,
                    std::string(probe.tag) + " " + line.value_or("no report"));
          }

          std::string key = app.core()->invoke_key;
          std::string forged =
              run_in_channel_world(main, s.page(kForgedCalls), key, main.core()->view_token);
          s.check(forged == "undefined|undefined|undefined|undefined|undefined|undefined|"
                            "undefined|9 0 invalid args for command `parts_missing`: missing "
                            "string parts|9 1 {\"via\":\"echo\"}",
                  "forged posts dropped unanswered, the control call answered: " + forged);

          // Events: two allowed listeners get it, the refused window does not.
          auto second = app.create_window(window_at("second", s.a("/listen.html")));
          auto game = app.create_window(window_at("velka-game", s.a("/denied.html")));
          s.check(second.ok() && game.ok(), "windows opened from a thread");
          s.check(s.mail.wait_for("report:{\"ready\":\"second\"}").has_value(), "second listens");
          auto denied = s.mail.wait_for("denied-listen:");
          s.check(denied == "denied-listen:Command plugin:event|listen not allowed by ACL",
                  "listening refused by the table: " + denied.value_or("none"));
          s.check(app.emit("velka://ping", Json{{"n", 5}}).ok(), "emit from a thread");
          for (const char* where : {"main", "second"}) {
            std::string expected = std::string("report:{\"event\":\"velka://ping\",\"payload\":{\"n\":5},\"where\":\"") + where + "\"}";
            s.check(s.mail.wait_for(expected).has_value(), std::string("event reached ") + where);
          }
          std::this_thread::sleep_for(700ms);
          s.check(!s.mail.has("denied-got-event"), "no event for a page that may not listen");
          s.check(s.mail.wait_count("report:{\"event\"", 2, 100ms) &&
                      !s.mail.wait_count("report:{\"event\"", 3, 100ms),
                  "each listener got the event once");

          // The main frame on a foreign origin.
          s.check(main.navigate(s.b("/foreign.html")).ok(), "navigate");
          auto foreign = s.mail.wait_for("foreign:");
          s.check(foreign == "foreign:Command from_foreign not allowed by ACL",
                  "foreign main frame: " + foreign.value_or("none"));

          for (const char* name :
               {"from_cross_forged", "from_cross_parent", "from_cross_post", "from_sandboxed_forged",
                "from_sandboxed_parent", "from_sandboxed_post", "from_srcdoc_forged",
                "from_srcdoc_post", "from_popup_forged", "from_popup_parent", "from_popup_post",
                "from_popup_same_forged", "from_popup_same_post", "from_popup_own",
                "from_popup_same_own", "wrong_key", "wrong_view",
                "no_view", "wrong_origin", "object_form", "parts_missing",
                "not_top", "bare_string", "from_foreign"}) {
            s.check(!s.was_handled(name), std::string(name) + " reached the handler");
          }
          s.finish(app);
        }).detach();
        return {};
      },
      test_definition(s));
}

// Window operations and queries from another thread; a window that is gone.
[[noreturn]] void scenario_threads() {
  Scenario s;
  s.server.add_page("/plain.html", kPlainPage);
  run(
      s,
      [&s](ShellApp app) -> Result<void> {
        auto main = app.create_window(window_at("main", s.a("/plain.html")));
        if (!main) return main.error();
        s.check(main->current_url().ok(), "current_url on the main thread runs directly");
        std::thread([&s, app, main = *main] {
          s.check(wait_for_url(main, s.a("/plain.html")), "current_url from a thread");
          s.check(main.hide().ok(), "hide");
          s.check(main.is_visible().ok() && !*main.is_visible(), "hidden");
          s.check(main.show().ok(), "show");
          s.check(main.is_visible().ok() && *main.is_visible(), "shown");
          for (auto op : {main.set_size({700.5, 500}), main.center(), main.maximize(),
                          main.unmaximize(), main.set_fullscreen(true), main.set_fullscreen(false),
                          main.set_decorations(false), main.set_decorations(true),
                          main.set_focus(), main.set_title("renamed")}) {
            s.check(op.ok(), "window operation from a thread");
          }
          auto worker = app.create_window(window_at("worker", s.a("/plain.html?w")));
          s.check(worker.ok(), "create_window from a thread");
          s.check(app.find_window("worker").has_value(), "the label is taken at once");
          auto again = app.create_window(window_at("worker", s.a("/plain.html")));
          s.check(!again.ok() && again.error().text == "a window with the label `worker` already exists",
                  "a taken label is refused");
          if (worker) {
            s.check(wait_for_url(*worker, s.a("/plain.html?w")), "the new window loads");
            s.check(worker->close().ok(), "close");
            for (int i = 0; i < 200 && app.find_window("worker"); ++i) std::this_thread::sleep_for(25ms);
            s.check(!app.find_window("worker"), "a closed window's label is free");
            auto url = worker->current_url();
            s.check(!url.ok() && url.error().text == "the window is gone",
                    "current_url fails once the webview is gone");
            s.check(!worker->show().ok(), "operations fail once the window is gone");
          }
          s.finish(app, 7);
        }).detach();
        return {};
      },
      test_definition(s));
}

// The process ends with 0 when its last window is gone, not before.
[[noreturn]] void scenario_last_window() {
  Scenario s;
  s.server.add_page("/plain.html", kPlainPage);
  run(
      s,
      [&s](ShellApp app) -> Result<void> {
        auto main = app.create_window(window_at("main", s.a("/plain.html")));
        auto second = app.create_window(window_at("second", s.a("/plain.html?2")));
        if (!main || !second) return Error::message("no window");
        std::thread([&s, app, main = *main, second = *second] {
          wait_for_url(second, s.a("/plain.html?2"));
          (void)main.close();
          std::this_thread::sleep_for(800ms);
          std::printf("STILL RUNNING windows=%zu\n", app.windows().size());
          std::fflush(stdout);
          (void)second.close();
          std::this_thread::sleep_for(5s);
          std::printf("SHOULD HAVE EXITED\n");
          std::fflush(stdout);
          app.exit_app(3);
        }).detach();
        return {};
      },
      test_definition(s));
}

std::string brotli(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  size_t size = out.size();
  BrotliEncoderCompress(11, 22, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// The local scheme from Brotli, a failed load replaced by a page of no origin, a cancelled load.
[[noreturn]] void scenario_local_and_failures() {
  Scenario s;
  s.server.add_page("/plain.html", kPlainPage);
  AppDefinition definition = test_definition(s);
  definition.assets["/index.html"] = brotli(kLocalPage);
  run(
      s,
      [&s](ShellApp app) -> Result<void> {
        WindowOptions local;
        local.label = "main";
        local.url = WindowUrl::app("index.html");
        auto main = app.create_window(local);
        if (!main) return main.error();

        WindowOptions missing_options;
        missing_options.label = "missing";
        missing_options.url = WindowUrl::app("missing.html");
        auto missing = app.create_window(missing_options);
        if (!missing) return missing.error();
        std::string offline = s.page(kOfflinePage);
        (void)missing->with_native_webview([&s, offline](NativeWebview native) {
          native_webview_on_load_failed(native, [&s, native, offline](const LoadFailure& failure) {
            s.mail.post("failed:missing:" + std::to_string(failure.cancelled) + ":" + failure.url);
            if (failure.cancelled) return false;
            native_webview_load_html(native, offline);
            return true;
          });
        });

        auto slow = app.create_window(window_at("slow", s.a("/slow")));
        if (!slow) return slow.error();
        (void)slow->on_load_failed([&s](const LoadFailure& failure) {
          s.mail.post("failed:slow:" + std::to_string(failure.cancelled) + ":" +
                      std::to_string(failure.code));
          return false;
        });

        std::thread([&s, app, slow = *slow] {
          s.check(s.mail.wait_for("requested:/slow").has_value(), "the slow load started");
          (void)slow.navigate(s.a("/plain.html"));
          auto report = s.mail.wait_for("report:{\"origin\"");
          s.check(report == "report:{\"origin\":\"velka://localhost\",\"text\":\"local page\"}",
                  "the built-in page was served from Brotli: " + report.value_or("none"));
          {
            std::lock_guard lock(s.calls_mutex);
            s.check(std::find(s.authorized.begin(), s.authorized.end(),
                              "report local main main") != s.authorized.end(),
                    "the table was asked with the local origin");
          }
          auto failed = s.mail.wait_for("failed:missing:");
          s.check(failed == "failed:missing:0:velka://localhost/missing.html",
                  "a missing built-in page fails its load: " + failed.value_or("none"));
          auto offline_line = s.mail.wait_for("offline:");
          s.check(offline_line == "offline:Command offline_call not allowed by ACL:null",
                  "the replacement page has no origin and no rights: " +
                      offline_line.value_or("none"));
          {
            std::lock_guard lock(s.calls_mutex);
            for (const auto& line : s.authorized) {
              s.check(line.rfind("offline_call", 0) != 0, "an opaque origin is never judged");
            }
          }
          auto cancelled = s.mail.wait_for("failed:slow:");
          s.check(cancelled && cancelled->rfind("failed:slow:1:", 0) == 0,
                  "a replaced load is reported as cancelled: " + cancelled.value_or("none"));
          s.check(wait_for_url(slow, s.a("/plain.html")), "the replacing load shows");
          s.finish(app);
        }).detach();
        return {};
      },
      std::move(definition));
}

// Focus changes reach the window's listeners.
[[noreturn]] void scenario_focus() {
  Scenario s;
  s.server.add_page("/plain.html", kPlainPage);
  run(
      s,
      [&s](ShellApp app) -> Result<void> {
        auto main = app.create_window(window_at("main", s.a("/plain.html")));
        if (!main) return main.error();
        (void)main->add_window_listener([&s](const WindowEvent& event) {
          if (event.kind == WindowEvent::Kind::focus_changed) {
            s.mail.post(std::string("focus:") + (event.focused ? "in" : "out"));
          }
        });
        std::thread([&s, app, main = *main] {
          s.check(s.mail.wait_for("focus:in").has_value(), "a focused window gains focus");
          auto other = app.create_window(window_at("other", s.a("/plain.html?o")));
          s.check(other.ok(), "other window");
          s.check(s.mail.wait_for("focus:out").has_value(), "focus moves to the new window");
          s.check(main.set_focus().ok(), "set_focus");
          s.check(s.mail.wait_count("focus:in", 2), "focus comes back");
          s.finish(app);
        }).detach();
        return {};
      },
      test_definition(s));
}

[[noreturn]] void scenario_setup_fails() {
  Scenario s;
  run(
      s, [](ShellApp) -> Result<void> { return Error::message("setup said no"); },
      test_definition(s));
}

int run_named_scenario(const std::string& name) {
  if (name == "channel") scenario_channel();
  if (name == "threads") scenario_threads();
  if (name == "last_window") scenario_last_window();
  if (name == "local_and_failures") scenario_local_and_failures();
  if (name == "focus") scenario_focus();
  if (name == "setup_fails") scenario_setup_fails();
  std::printf("no scenario %s\n", name.c_str());
  return 2;
}

// --- the parent side ---

TestDisplay* g_display = nullptr;

class DisplayEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    display_ = start_test_display();
    g_display = &display_;
  }
  void TearDown() override { stop_test_display(display_); }

 private:
  TestDisplay display_;
};

ScenarioRun run_on_display(const std::string& name) {
  if (g_display == nullptr || g_display->name.empty()) {
    ADD_FAILURE() << "no Xvfb display";
    return {};
  }
  ScenarioRun run = run_scenario(name, g_display->name);
  if (run.output.find("CHECK FAILED") != std::string::npos || run.exit_code != 0) {
    std::cout << "---- scenario " << name << " ----\n" << run.output << "----\n";
  }
  EXPECT_EQ(run.output.find("CHECK FAILED"), std::string::npos);
  return run;
}

TEST(WebviewE2E, ChannelAcceptsOnlyItsOwnTopFrameAndAnswersEachCallOnce) {
  ScenarioRun run = run_on_display("channel");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(WebviewE2E, OperationsAndQueriesFromAnotherThread) {
  ScenarioRun run = run_on_display("threads");
  EXPECT_EQ(run.exit_code, 7) << "exit_app(7) from a thread ends the process with 7";
}

TEST(WebviewE2E, LastWindowGoneEndsTheProcessWithZero) {
  ScenarioRun run = run_on_display("last_window");
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_NE(run.output.find("STILL RUNNING windows=1"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("SHOULD HAVE EXITED"), std::string::npos) << run.output;
}

TEST(WebviewE2E, LocalSchemeAndLoadFailures) {
  ScenarioRun run = run_on_display("local_and_failures");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(WebviewE2E, FocusEventsReachWindowListeners) {
  ScenarioRun run = run_on_display("focus");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(WebviewE2E, FailedSetupHookIsFatal) {
  ScenarioRun run = run_on_display("setup_fails");
  EXPECT_EQ(run.signal, SIGABRT) << run.output;
  EXPECT_NE(run.output.find("setup said no"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace velka::platform::e2e

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--scenario=", 0) == 0) {
      return velka::platform::e2e::run_named_scenario(arg.substr(11));
    }
  }
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new velka::platform::e2e::DisplayEnvironment);
  return RUN_ALL_TESTS();
}
