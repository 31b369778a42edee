/*
 * Holds what the scenarios share inside the child process: the application definition, the command
 * handler, and helpers that drive a window from a test thread. A scenario builds its definition
 * with test_definition and passes it to run, which starts the watchdog and enters run_app. From
 * then on calls are put to the authorize function and to test_handler, which note them in the
 * Scenario under calls_mutex for later checks. Both hold the Scenario by reference, so it must
 * live as long as the application.
 */
#include "testing/webview/e2e_scenario.h"

#include <brotli/encode.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <future>
#include <thread>

#include "platform/os/json.h"
#include "platform/webview/command_arg.h"
#include "platform/webview/page_scripts.h"

namespace velka::platform::e2e {
namespace {

using namespace std::chrono_literals;

// Its 100 seconds fall short of run_scenario's default 120, so a stuck scenario ends with its own
// message and exit code 98 instead of being killed from outside. _Exit does not flush stdio, hence
// the fflush before it.
void start_watchdog() {
  std::thread([] {
    std::this_thread::sleep_for(100s);
    std::printf("WATCHDOG: the scenario did not end\n");
    std::fflush(stdout);
    std::_Exit(98);
  }).detach();
}

// The command handler every scenario shares.
bool test_handler(Scenario& s, CommandCall& call) {
  {
    // Recorded before the name is looked at, so calls that end up unknown or throwing are listed
    // too.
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
    // The responder moves into the thread, so the handler returns true before the answer exists
    // and the reply comes from another thread.
    std::thread([responder = std::move(call.responder)]() mutable {
      std::this_thread::sleep_for(50ms);
      responder.respond(Json{{"from", "thread"}});
    }).detach();
  } else if (name == "twice") {
    // Answers one call three times, so that a scenario can see which answer the page gets.
    call.responder.respond(Json(1));
    call.responder.respond(Json(2));
    call.responder.reject("third");
  } else if (name == "throws") {
    throw std::runtime_error("boom");
  } else if (name == "bytes") {
    Json bytes = Json::array();
    // The unsigned type keeps a byte such as 255 from turning negative in the JSON. A call without
    // bytes yields the letters of "none".
    for (unsigned char c : call.bytes.value_or("none")) bytes.push_back(c);
    auto value = command_arg(call, "data");
    call.responder.respond(Json{{"bytes", bytes}, {"as_arg", value ? "" : value.error().text}});
  } else if (name == "length") {
    auto data = command_arg(call, "data");
    call.responder.respond(data ? Json(data->size()) : Json(data.error().text));
  } else if (name == "shape") {
    // The arguments with each long string replaced by its length and its last three bytes.
    std::function<Json(const Json&)> shape = [&shape](const Json& value) -> Json {
      // The limit of 100 also guarantees the three bytes taken below. For 70000 letters y followed
      // by a euro sign the result is [70003, "e282ac"], since sizes are in UTF-8 bytes.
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
        // Works on a copy and replaces values in place, so keys, order and nesting stay visible to
        // the test.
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

}  // namespace

// The search resumes after the inserted text, so `to` may contain `from` without looping. `from`
// must not be empty, because an empty string matches everywhere and the loop would not end.
std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Waits until `window` shows `url`, asking from this (non-main) thread.
bool wait_for_url(const ShellWindow& window, const std::string& url) {
  // Pauses add up to about ten seconds (400 times 25 ms); a URL that cannot be read counts as not
  // there yet.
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
  // Shared with the callback, which may still run after the wait below has given up and must then
  // find a live promise.
  auto done = std::make_shared<std::promise<std::string>>();
  auto future = done->get_future();
  // Both values go into the script unescaped as string literals, so they must hold no quotes,
  // backslashes or line breaks.
  std::string source = "const key = \"" + key + "\";\nconst view = \"" + view + "\";\n" + body;
  (void)webview_detail::with_native_webview(window, [done, source](WebKitWebView* native) {
    webkit_web_view_call_async_javascript_function(
        native, source.c_str(), -1, nullptr, webview_detail::kChannelWorld, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
          // Takes over the heap-allocated pointer passed as user data, so it is freed on either
          // way out of the callback.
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
  // Blocks the caller, so this must not run on the thread whose main loop delivers the callback.
  if (future.wait_for(20s) != std::future_status::ready) return "timeout";
  return future.get();
}

// Lets window.open work without a user gesture, which the main test page needs because it opens
// its popups while loading.
void allow_popups(WebKitWebView* native) {
  WebKitSettings* settings = webkit_web_view_get_settings(native);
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
  // Started first, so that time spent in setup counts towards the limit too.
  start_watchdog();
  Error error = run_app(
      std::move(definition), [&s](CommandCall& call) { return test_handler(s, call); },
      std::move(setup));
  // Reached only if run_app returns instead of ending the process, which counts as a failure: exit
  // code 90 tells it apart from the watchdog's 98.
  std::printf("run_app returned: %s\n", error.text.c_str());
  std::exit(90);
}

std::string brotli(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  // Goes in as the room in the buffer and comes back as the bytes written, to which the string is
  // then cut.
  size_t size = out.size();
  BrotliEncoderCompress(11, 22, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const uint8_t*>(text.data()), &size,
                        reinterpret_cast<uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

}  // namespace velka::platform::e2e
