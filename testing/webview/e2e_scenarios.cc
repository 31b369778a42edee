// The end-to-end scenarios, each run as a child process of the test binary (run_app ends its
// process): what a scenario saw goes to standard output, its verdict into the exit status.
#include <webkit2/webkit2.h>

#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "platform/os/json.h"
#include "platform/webview/command_arg.h"
#include "platform/webview/webview_core.h"
#include "testing/webview/e2e_pages.h"
#include "testing/webview/e2e_scenario.h"

namespace velka::platform::e2e {
namespace {

using namespace std::chrono_literals;

// Calls, answers, sub-frames, popups, forged posts, events and a foreign main frame.
[[noreturn]] void scenario_channel() {
  // run does not return, so this local stays alive for as long as the setup function and the
  // detached thread use it by reference. The other scenarios rely on the same rule: nothing that
  // captures s may be moved into a function that returns while the application is running.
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
        WindowOptions options = window_at("main", s.a("/main.html"));
        options.init_scripts = {kInitScript};
        auto main = app.create_window(options);
        if (!main) return main.error();
        (void)webview_detail::with_native_webview(*main, allow_popups);
        // The waiting is done on a thread of its own because setup has to return before the main
        // loop can load pages and answer calls. The thread takes copies of app and of the window
        // handle, since the local result named main ends with setup; only s is shared by
        // reference.
        std::thread([&s, app, main = *main] {
          // The page sends one report for all its calls, including the 5000 parallel ones and the
          // 8 MiB string, hence the long limit. If it does not come, one failed check is recorded
          // and the block below is skipped, but the later checks still run.
          auto report = s.mail.wait_for("report:{\"results\"", 60s);
          s.check(report.has_value(), "the main page reported its results");
          if (report) {
            // "report:" is seven characters long, so substr(7) leaves just the JSON text, and its
            // results member holds one entry per tried call.
            Json r = Json::parse(report->substr(7))["results"];
            s.check(r["echo"]["ok"] == true, "echo answered");
            s.check(
                r["echo"]["v"] ==
                    Json::parse(
                        R"({"s":"a\ufffdb\ufffdc","n":1,"f":2.5,"neg":-3,"o":{"x":[1,"y",null,true]}})"),
                "echo gave the arguments back, lone surrogates replaced: " + r["echo"].dump());
            s.check(r["unknown"]["e"] == "Command nope_cmd not found",
                    "unknown: " + r["unknown"].dump());
            // The length has to be given: without it the std::string would end at the NUL, as
            // "Command nope". It counts 12 characters before the NUL, the NUL itself and 13 after
            // it, 26 in all.
            s.check(r["unknown_nul"]["e"] == std::string("Command nope\0cmd not found", 26),
                    "a failure text holding NUL arrives whole: " + r["unknown_nul"].dump());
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
            // Here the exact text is fixed, while for the still deeper value below only the
            // refusal counts, whatever its wording.
            s.check(r["deep"]["e"] == "invalid args for command `echo`: recursion limit exceeded",
                    "deep nesting refused: " + r["deep"].dump());
            s.check(r["deeper"]["ok"] == false, "very deep nesting refused: " + r["deeper"].dump());
            // 8u << 20 is 8388608, so the expected value is 8388610. The result is a number and
            // not the long string itself, which keeps the report and a failure message short.
            s.check(r["big"]["v"] == (8u << 20) + 2, "8 MiB string whole: " + r["big"].dump());
            s.check(r["wide"]["v"] == 100000, "100000 keys: " + r["wide"].dump());
            // The five answers are compared as one array, so their order counts too. In the
            // fourth, __proto__ has to come back as an ordinary key of the object next to b.
            s.check(r["shapes"] == Json::parse(R"([
                {"ok":true,"v":{"a":1,"data":[70000,"797979"],"more":[70003,"e282ac"],"z":"s"}},
                {"ok":true,"v":{"data":[70003,"efbfbd"]}},
                {"ok":true,"v":{"nested":{"data":[70000,"797979"]}}},
                {"ok":true,"v":{"__proto__":[70000,"797979"],"b":2}},
                {"ok":true,"v":[[70000,"797979"]]}])"),
                    "large strings in every shape: " + r["shapes"].dump());
            s.check(r["many"] == "all", "5000 calls at once each got its own answer");
            s.check(r["listen"] == "ok", "listening allowed: " + r["listen"].dump());
            s.check(r["unlisten"] == "ok", "unlistening: " + r["unlisten"].dump());
            s.check(r["init"] == Json::parse(R"([1,"object"])"),
                    "the init script ran once, after the global API: " + r["init"].dump());
            s.check(r["key_hidden"] == true, "the page sees neither the key nor the handler");
          }

          // tag is the start of the line a page posts and seen is the rest, so the two joined must
          // equal the whole line. The colon belongs to the tag: it keeps "popup:" from matching a
          // line that starts with "popup_same:".
          struct Probe {
            const char* tag;
            const char* seen;
          } probes[] = {
              {"cross:", "own=undefined,init=undefined,parent=blocked,handler=blocked"},
              {"sandboxed:", "own=undefined,init=undefined,parent=blocked,handler=blocked"},
              {"srcdoc:", "own=undefined,init=undefined,handler=blocked"},
              {"popup:", "own=object,init=number,parent=blocked,handler=blocked"},
              {"popup_same:", "own=object,init=number,handler=blocked"},
          };
          for (const auto& probe : probes) {
            // line is an optional. An empty one compares unequal to any string, so a page that
            // never reports fails the check as well, and the message then says "no report".
            auto line = s.mail.wait_for(probe.tag);
            s.check(line == std::string(probe.tag) + probe.seen,
                    std::string(probe.tag) + " " + line.value_or("no report"));
          }

          // The key belongs to the application and the view token to one window. The script gets
          // the real ones because its last post is a control that must be answered; without that
          // answer, silence on the other posts would prove nothing.
          std::string key = app.core()->invoke_key;
          std::string forged =
              run_in_channel_world(main, s.page(kForgedCalls), key, main.core()->view_token);
          // The parts joined by | stand for nine posts in order: seven stay unanswered, the eighth
          // is answered with a failure because its string parts are missing, and the ninth gets
          // its value from echo.
          s.check(forged ==
                      "undefined|undefined|undefined|undefined|undefined|undefined|"
                      "undefined|9 0 invalid args for command `parts_missing`: missing "
                      "string parts|9 1 {\"via\":\"echo\"}",
                  "forged posts dropped unanswered, the control call answered: " + forged);

          // Events: two allowed listeners get it, the refused window does not.
          auto second = app.create_window(window_at("second", s.a("/listen.html")));
          auto game = app.create_window(window_at("velka-game", s.a("/denied.html")));
          s.check(second.ok() && game.ok(), "windows opened from a thread");
          // Both waits come before the emit. The second window must already be listening or it
          // would miss the event, and the other window must already have been refused, or its
          // silence would say nothing about the table.
          s.check(s.mail.wait_for("report:{\"ready\":\"second\"}").has_value(), "second listens");
          auto denied = s.mail.wait_for("denied-listen:");
          s.check(denied == "denied-listen:Command plugin:event|listen not allowed by ACL",
                  "listening refused by the table: " + denied.value_or("none"));
          s.check(app.emit("velka://ping", Json{{"n", 5}}).ok(), "emit from a thread");
          for (const char* where : {"main", "second"}) {
            std::string expected =
                std::string(
                    "report:{\"event\":\"velka://ping\",\"payload\":{\"n\":5},\"where\":\"") +
                where + "\"}";
            s.check(s.mail.wait_for(expected).has_value(), std::string("event reached ") + where);
          }
          // An event that must not arrive cannot be waited for, so a wrong delivery gets 700 ms to
          // show up before the mailbox is searched for it.
          std::this_thread::sleep_for(700ms);
          s.check(!s.mail.has("denied-got-event"), "no event for a page that may not listen");
          s.check(!s.mail.has("report:{\"unlistened_got\""), "no event after unlisten");
          // Two lines are there and a third does not follow, so the count is exactly two. As the
          // loop above found one line from each window, neither window got the event twice.
          s.check(s.mail.wait_count("report:{\"event\"", 2, 100ms) &&
                      !s.mail.wait_count("report:{\"event\"", 3, 100ms),
                  "each listener got the event once");

          // The main frame on a foreign origin.
          s.check(main.navigate(s.b("/foreign.html")).ok(), "navigate");
          auto foreign = s.mail.wait_for("foreign:");
          s.check(foreign == "foreign:Command from_foreign not allowed by ACL",
                  "foreign main frame: " + foreign.value_or("none"));

          // The answers above show what the pages saw; this shows that the calls did not run. The
          // list is read last, so that frames, popups, forged posts and the foreign page have all
          // had time to send theirs.
          for (const char* name : {"from_cross_forged",
                                   "from_cross_parent",
                                   "from_cross_post",
                                   "from_sandboxed_forged",
                                   "from_sandboxed_parent",
                                   "from_sandboxed_post",
                                   "from_srcdoc_forged",
                                   "from_srcdoc_post",
                                   "from_popup_forged",
                                   "from_popup_parent",
                                   "from_popup_post",
                                   "from_popup_same_forged",
                                   "from_popup_same_post",
                                   "from_popup_own",
                                   "from_popup_same_own",
                                   "wrong_key",
                                   "wrong_view",
                                   "no_view",
                                   "wrong_origin",
                                   "object_form",
                                   "parts_missing",
                                   "not_top",
                                   "bare_string",
                                   "from_foreign"}) {
            s.check(!s.was_handled(name), std::string(name) + " reached the handler");
          }
          // The last step of the thread, as it ends the application: exit status 1 if any check
          // failed, otherwise 0.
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
        // Setup occupies the main thread, so a query that queued itself for that thread and waited
        // for the answer would hang here.
        s.check(main->current_url().ok(), "current_url on the main thread runs directly");
        std::thread([&s, app, main = *main] {
          s.check(wait_for_url(main, s.a("/plain.html")), "current_url from a thread");
          s.check(main.hide().ok(), "hide");
          // ok() is tested before the value is read, so a query that fails counts as a failed
          // check and its missing value is not touched.
          s.check(main.is_visible().ok() && !*main.is_visible(), "hidden");
          s.check(main.show().ok(), "show");
          s.check(main.is_visible().ok() && *main.is_visible(), "shown");
          // All ten operations run while the braced list is built, from left to right, and the
          // loop only looks at their results. One failure therefore does not stop the later ones,
          // and each switch such as fullscreen is turned on before it is turned off again.
          for (auto op :
               {main.set_size({700.5, 500}), main.center(), main.maximize(), main.unmaximize(),
                main.set_fullscreen(true), main.set_fullscreen(false), main.set_decorations(false),
                main.set_decorations(true), main.set_focus(), main.set_title("renamed")}) {
            s.check(op.ok(), "window operation from a thread");
          }
          auto worker = app.create_window(window_at("worker", s.a("/plain.html?w")));
          s.check(worker.ok(), "create_window from a thread");
          // Looked up with no wait in between: the label has to be registered when create_window
          // returns, not when the page has loaded. The next call, with the same label but another
          // address, depends on that.
          s.check(app.find_window("worker").has_value(), "the label is taken at once");
          auto again = app.create_window(window_at("worker", s.a("/plain.html")));
          s.check(!again.ok() &&
                      again.error().text == "a window with the label `worker` already exists",
                  "a taken label is refused");
          if (worker) {
            s.check(wait_for_url(*worker, s.a("/plain.html?w")), "the new window loads");
            s.check(worker->close().ok(), "close");
            // close may return before the window is really gone, so the label is polled, for at
            // most 200 × 25 ms, about 5 seconds. The checks below need the window to be gone.
            for (int i = 0; i < 200 && app.find_window("worker"); ++i)
              std::this_thread::sleep_for(25ms);
            s.check(!app.find_window("worker"), "a closed window's label is free");
            // The handle is kept on purpose after its window has closed: it must answer with an
            // error and not reach for the destroyed webview.
            auto url = worker->current_url();
            s.check(!url.ok() && url.error().text == "the window is gone",
                    "current_url fails once the webview is gone");
            s.check(!worker->show().ok(), "operations fail once the window is gone");
          }
          // With no failed check the process ends with 7, which shows that a status chosen by the
          // application gets through. A failed check still gives 1.
          s.finish(app, 7);
        }).detach();
        return {};
      },
      test_definition(s));
}

// Clearing browsing data removes cookies and storage before the next load.
[[noreturn]] void scenario_storage() {
  Scenario s;
  s.server.add_page("/store.html", kStoragePage);
  run(
      s,
      [&s](ShellApp app) -> Result<void> {
        // The query string tells the visits apart: the page repeats it in the storage field of its
        // report, here as "?set".
        auto main = app.create_window(window_at("main", s.a("/store.html?set")));
        if (!main) return main.error();
        std::thread([&s, app, main = *main] {
          auto set = s.mail.wait_for("report:{\"cookie\"");
          s.check(set == "report:{\"cookie\":\"c=1\",\"local\":\"v\",\"storage\":\"?set\"}",
                  "stored: " + set.value_or("none"));
          // This visit, before anything is cleared, shows that the data outlives a page load.
          // Without it, the empty result at the end could also come from storage that never
          // lasted.
          s.check(main.navigate(s.a("/store.html?kept")).ok(), "navigate");
          // The whole line is awaited, with "?kept" in it, so the report of the first visit cannot
          // satisfy the wait.
          auto kept =
              s.mail.wait_for("report:{\"cookie\":\"c=1\",\"local\":\"v\",\"storage\":\"?kept\"}");
          s.check(kept.has_value(), "kept across loads");
          s.check(main.clear_browsing_data().ok(), "clear_browsing_data");
          // The test puts no pause between clearing and navigating. If the load could overtake the
          // clearing, the page would still find the old cookie and the wait below would run out.
          s.check(main.navigate(s.a("/store.html?cleared")).ok(), "navigate after clearing");
          auto cleared =
              s.mail.wait_for("report:{\"cookie\":\"\",\"local\":null,\"storage\":\"?cleared\"}");
          s.check(cleared.has_value(), "cleared before the next load");
          s.finish(app);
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
          // This scenario makes no checks and never calls finish. What counts is the printed line
          // and the status with which the process ends.
          wait_for_url(second, s.a("/plain.html?2"));
          (void)main.close();
          // Gives the process time to end wrongly after the first close. The line printed next
          // proves it is still running and tells how many windows are left.
          std::this_thread::sleep_for(800ms);
          std::printf("STILL RUNNING windows=%zu\n", app.windows().size());
          std::fflush(stdout);
          (void)second.close();
          // Closing the second window should end the process with 0 during this sleep. If the
          // thread gets past it, the process reports that and ends with 3, so the two outcomes
          // cannot be confused.
          std::this_thread::sleep_for(5s);
          std::printf("SHOULD HAVE EXITED\n");
          std::fflush(stdout);
          app.exit_app(3);
        }).detach();
        return {};
      },
      test_definition(s));
}

// The local scheme from Brotli, a failed load replaced by a page of no origin, a cancelled load.
[[noreturn]] void scenario_local_and_failures() {
  Scenario s;
  s.server.add_page("/plain.html", kPlainPage);
  s.server.add_page("/tolocal.html", s.page(kToLocalPage));
  AppDefinition definition = test_definition(s);
  // The key has a leading slash although the window below asks for "index.html". The asset is
  // added here because the definition is moved into run and cannot be changed from this function
  // afterwards.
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
        // The text is built once and copied into the listener, which can be called after setup has
        // returned.
        std::string offline = s.page(kOfflinePage);
        (void)missing->on_load_failed([&s, window = *missing, offline](const LoadFailure& failure) {
          // to_string turns the flag into 0 or 1, so the real failure is posted as
          // "failed:missing:0:" followed by the address.
          s.mail.post("failed:missing:" + std::to_string(failure.cancelled) + ":" + failure.url);
          // A cancelled load has already given way to another one, so the offline page must not be
          // put over it. Only a real failure goes on to load_html and returns true.
          if (failure.cancelled) return false;
          (void)window.load_html(offline);
          return true;
        });

        auto remote = app.create_window(window_at("remote", s.a("/tolocal.html")));
        if (!remote) return remote.error();

        auto slow = app.create_window(window_at("slow", s.a("/slow")));
        if (!slow) return slow.error();
        (void)slow->on_load_failed([&s](const LoadFailure& failure) {
          s.mail.post("failed:slow:" + std::to_string(failure.cancelled) + ":" +
                      std::to_string(failure.code));
          return false;
        });

        std::thread([&s, app, slow = *slow] {
          // The navigation has to meet a load in progress, otherwise nothing would be cancelled.
          // The server's own note that the request came in is the sign for that.
          s.check(s.mail.wait_for("requested:/slow").has_value(), "the slow load started");
          (void)slow.navigate(s.a("/plain.html"));
          auto report = s.mail.wait_for("report:{\"origin\"");
          s.check(report == "report:{\"origin\":\"velka://localhost\",\"text\":\"local page\"}",
                  "the built-in page was served from Brotli: " + report.value_or("none"));
          {
            // The list is filled while calls are being judged, so it is read under its mutex. The
            // block ends before the next wait, so that the lock is not held while this thread
            // sleeps.
            std::lock_guard lock(s.calls_mutex);
            s.check(std::find(s.authorized.begin(), s.authorized.end(), "report local main main") !=
                        s.authorized.end(),
                    "the table was asked with the local origin");
          }
          auto failed = s.mail.wait_for("failed:missing:");
          s.check(failed == "failed:missing:0:velka://localhost/missing.html",
                  "a missing built-in page fails its load: " + failed.value_or("none"));
          auto offline_line = s.mail.wait_for("offline:");
          s.check(
              offline_line == "offline:Command offline_call not allowed by ACL:null",
              "the replacement page has no origin and no rights: " + offline_line.value_or("none"));
          {
            // The refusal awaited above has already reached the page, so an entry for the call
            // would be in the list by now. Its absence shows that the call was refused before the
            // table was asked.
            std::lock_guard lock(s.calls_mutex);
            for (const auto& line : s.authorized) {
              // rfind with position 0 only looks at the start of the line, so this asks that no
              // entry begins with the command's name.
              s.check(line.rfind("offline_call", 0) != 0, "an opaque origin is never judged");
            }
          }
          auto cancelled = s.mail.wait_for("failed:slow:");
          // Only the start is compared: the 1 says cancelled, and the error code after it may be
          // anything.
          s.check(cancelled && cancelled->rfind("failed:slow:1:", 0) == 0,
                  "a replaced load is reported as cancelled: " + cancelled.value_or("none"));
          s.check(wait_for_url(slow, s.a("/plain.html")), "the replacing load shows");
          s.check(s.mail.wait_for("tolocal:still here").has_value(),
                  "a remote page cannot send its window to a built-in page");
          // The one report allowed is that of the main window. A second would mean that the remote
          // window had reached the built-in page after all.
          s.check(!s.mail.wait_count("report:{\"origin\"", 2, 200ms),
                  "the built-in page loaded once, in its own window");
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
          // Other kinds of window event are ignored. The listener sits on the main window only, so
          // "focus:out" means that this window lost the focus, not that the other one did.
          if (event.kind == WindowEvent::Kind::kFocusChanged) {
            s.mail.post(std::string("focus:") + (event.focused ? "in" : "out"));
          }
        });
        std::thread([&s, app, main = *main] {
          s.check(s.mail.wait_for("focus:in").has_value(), "a focused window gains focus");
          auto other = app.create_window(window_at("other", s.a("/plain.html?o")));
          s.check(other.ok(), "other window");
          s.check(s.mail.wait_for("focus:out").has_value(), "focus moves to the new window");
          s.check(main.set_focus().ok(), "set_focus");
          // The mailbox still holds the first "focus:in", so waiting for that line again would
          // succeed at once. Asking for two of them proves that the focus really returned.
          s.check(s.mail.wait_count("focus:in", 2), "focus comes back");
          s.finish(app);
        }).detach();
        return {};
      },
      test_definition(s));
}

// Setup refuses before any window or thread exists, so there is no finish here and no check. The
// outcome is whatever run makes of the returned error, and it has to end the process, as run does
// not return.
[[noreturn]] void scenario_setup_fails() {
  Scenario s;
  run(
      s, [](ShellApp) -> Result<void> { return Error::message("setup said no"); },
      test_definition(s));
}

}  // namespace

// Each scenario ends the process itself, so the tests need no else: control reaches the message
// only when no name matched. The status 2 differs from the 0 and 1 of finish, so a mistyped name
// does not look like a failed check.
int run_named_scenario(const std::string& name) {
  if (name == "channel") scenario_channel();
  if (name == "threads") scenario_threads();
  if (name == "last_window") scenario_last_window();
  if (name == "storage") scenario_storage();
  if (name == "local_and_failures") scenario_local_and_failures();
  if (name == "focus") scenario_focus();
  if (name == "setup_fails") scenario_setup_fails();
  std::printf("no scenario %s\n", name.c_str());
  return 2;
}

}  // namespace velka::platform::e2e
