// The window service: labelled windows with one webview each, the command channel from page code,
// events to pages, type-keyed application state and the event loop. The shell's code sees only
// these handles; the GTK/WebKitGTK backend lives in webview_gtk*.cc (a Windows backend would sit
// beside it).
//
// Threads: run_app runs the event loop on the calling thread (the main thread). ShellApp and
// ShellWindow are cheap copyable handles usable from any thread. An operation asked for on
// another thread is posted to the main thread, in the order the caller issues it, and the call
// returns at once (current_url waits for its answer); asked for on the main thread it runs
// directly. Operations fail only when the window or the event loop is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/os/json.h"
#include "platform/os/result.h"

namespace velka::platform {

namespace webview_detail {
struct AppCore;
struct WindowCore;
struct PendingReply;
}  // namespace webview_detail

class ShellApp;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

// What a window's webview opens: an external address (already parsed and written out by the
// caller, e.g. url_string) or a built-in page of the application's assets ("index.html").
struct WindowUrl {
  enum class Kind { kExternal, kApp };
  Kind kind = Kind::kApp;
  std::string value;

  static WindowUrl external(std::string url) { return {Kind::kExternal, std::move(url)}; }
  static WindowUrl app(std::string path) { return {Kind::kApp, std::move(path)}; }
};

struct WindowOptions {
  std::string label;  // the window's and its webview's label; unique among open windows
  WindowUrl url = WindowUrl::app("index.html");
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  bool maximized = false;
  bool visible = true;
  bool focused = true;
  bool decorations = true;
  bool resizable = true;
  // The service's own handling of files dropped on the webview. On: dropped files become
  // WindowEvent::drag_drop and the page never sees them. Off: the page gets its own HTML
  // drag-and-drop events.
  bool drag_drop = true;
  // Scripts run in the main frame (not in sub-frames) before the page's own scripts, on every
  // document load, after the application's global API scripts. (Views that a page opens with
  // window.open run their opener's scripts too, the engine's way; their calls reach nothing.)
  std::vector<std::string> init_scripts;
  // Off: the window opens as it is created: it is maximized as asked, its first load starts and
  // it is shown. On: the window and its webview are built (the engine's share of the start) but
  // nothing is loaded or shown until ShellWindow::open, which then does what creation would have
  // done, at the address it is given; `url` is not used.
  bool open_later = false;
};

struct WindowEvent {
  enum class Kind { kFocusChanged, kResized, kMoved, kCloseRequested, kDestroyed, kDragDrop };
  Kind kind = Kind::kFocusChanged;
  bool focused = false;            // focus_changed: true when the window gained input focus
  int x = 0, y = 0;                // moved
  int width = 0, height = 0;       // resized (logical pixels)
  std::vector<std::string> paths;  // drag_drop: the dropped files
};
using WindowListener = std::function<void(const WindowEvent&)>;

// A failed main-frame load, as the load-failed hook sees it.
struct LoadFailure {
  std::string url;      // the address that failed
  int code = 0;         // the engine's error number
  std::string message;  // the engine's description
  // The load was replaced by another one (WEBKIT_NETWORK_ERROR_CANCELLED); not a failure to show.
  bool cancelled = false;
};
// Return true to suppress the engine's own error page (after loading a page of your own).
using LoadFailedHandler = std::function<bool(const LoadFailure&)>;

class ShellWindow {
 public:
  // The label given at creation; never changes, readable after the window is gone.
  const std::string& window_label() const;
  // False once the window is destroyed (or its creation was refused).
  bool is_alive() const;

  Result<void> show() const;
  Result<void> hide() const;
  Result<void> set_focus() const;
  Result<void> close() const;  // as the user's close: listeners see close_requested, then destroyed
  Result<void> center() const;
  Result<void> maximize() const;
  Result<void> unmaximize() const;
  Result<void> set_fullscreen(bool fullscreen) const;
  Result<void> set_decorations(bool decorations) const;
  Result<void> set_size(LogicalSize inner_size) const;
  Result<void> set_title(std::string title) const;
  // A blocking query (waits for the main thread when called elsewhere).
  Result<bool> is_visible() const;

  // The address the webview shows; a blocking query that fails once the webview is gone.
  Result<std::string> current_url() const;
  // Loads an address. After clear_browsing_data the load waits until the clearing has ended.
  Result<void> navigate(std::string url) const;
  // Opens a window created with open_later at `url`, as creation would have opened it; does
  // nothing for a window that is open already.
  Result<void> open(WindowUrl url) const;
  // Cookies, storage and caches of the webview's profile (shared by every window of the app).
  Result<void> clear_browsing_data() const;
  // Shows `html` as a document of no origin (about:blank base): it gets no command rights of
  // the address that failed or of any other.
  Result<void> load_html(std::string html) const;

  // Every event of this window, on the main thread, for the window's life.
  Result<void> add_window_listener(WindowListener listener) const;
  // Main-frame load failures of this window's webview, on the main thread.
  Result<void> on_load_failed(LoadFailedHandler handler) const;

  ShellApp app() const;
  bool operator==(const ShellWindow& other) const { return core_ == other.core_; }

  explicit ShellWindow(std::shared_ptr<webview_detail::WindowCore> core) : core_(std::move(core)) {}
  const std::shared_ptr<webview_detail::WindowCore>& core() const { return core_; }

 private:
  std::shared_ptr<webview_detail::WindowCore> core_;
};

class ShellApp {
 public:
  // Stores `value` under its type; a value of that type already stored stays and this one is
  // dropped. Stored values live until the process ends.
  template <typename T>
  void put_state(T value) const {
    put_state_erased(std::type_index(typeid(T)), std::make_shared<T>(std::move(value)));
  }
  // The stored value of type T, or null. The pointer stays valid until the process ends; the
  // value's own locking is the caller's.
  template <typename T>
  T* get_state() const {
    return static_cast<T*>(get_state_erased(std::type_index(typeid(T))));
  }

  // Sends `event` with `payload` to every page that listens for it (window.__VELKA__.event).
  Result<void> emit(std::string_view event, const Json& payload) const;
  // The same for a record whose members keep their declared order.
  Result<void> emit(std::string_view event, const OrderedJson& payload) const;
  // Asks the event loop to end the process with `code`; when the request cannot be posted the
  // process ends with that code at once.
  void exit_app(int code) const;
  // The code of the last exit request (for tests of a detached app, where it ends nothing).
  std::optional<int> requested_exit_code() const;

  // On the main thread the window exists on return; elsewhere the creation is posted and the
  // handle is usable at once (its operations queue behind the creation). Fails when the label
  // is empty or taken, or the loop is gone.
  Result<ShellWindow> create_window(WindowOptions options) const;
  std::optional<ShellWindow> find_window(std::string_view label) const;
  std::vector<ShellWindow> windows() const;

  bool operator==(const ShellApp& other) const { return core_ == other.core_; }
  explicit ShellApp(std::shared_ptr<webview_detail::AppCore> core) : core_(std::move(core)) {}
  const std::shared_ptr<webview_detail::AppCore>& core() const { return core_; }

 private:
  Result<void> emit_text(std::string_view event, std::string payload_json) const;
  void put_state_erased(std::type_index type, std::shared_ptr<void> value) const;
  void* get_state_erased(std::type_index type) const;
  std::shared_ptr<webview_detail::AppCore> core_;
};

// Answers one command call exactly once, from any thread: the answer is carried to the main
// thread and resolves (respond) or rejects (reject, with exactly that text) the page's promise.
// Later answers are ignored. Move-only; dropped without an answer, the promise stays pending.
class Responder {
 public:
  Responder() = default;
  explicit Responder(std::shared_ptr<webview_detail::PendingReply> reply)
      : reply_(std::move(reply)) {}
  Responder(Responder&&) noexcept = default;
  Responder& operator=(Responder&&) noexcept = default;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder() = default;

  void respond(const Json& value);
  void reject(std::string_view failure);
  void respond(Result<Json> result);
  // False once answered or moved from.
  bool can_answer() const;

 private:
  std::shared_ptr<webview_detail::PendingReply> reply_;
};

// The document that sent a call, as the channel accepted it: its window's label and the address
// it committed under. Loads that start or commit later change neither, so whatever judges the
// caller, on any thread and at any time, judges this document and not what the window shows by
// then (the webview's address already names a load that has not committed).
struct CallingDocument {
  std::string window_label;
  std::string address;  // empty when no document sent the call
};

// One call of a command by page code.
struct CommandCall {
  std::string name;
  Json args;                          // the argument object (null when the page sent bytes)
  std::optional<std::string> bytes;   // the raw payload when the page passed an ArrayBuffer/view
  std::optional<ShellWindow> window;  // the calling window; none when not a window's webview
  ShellApp app;
  Responder responder;
  CallingDocument document;
};
// Returns whether the call was handled; an unhandled call is rejected with "Command {} not
// found". A handled call owns its answer (it may move the responder to another thread).
using CommandHandler = std::function<bool(CommandCall&)>;
// Runs once on the first turn of the loop, before any window; a failure ends the process.
using SetupHook = std::function<Result<void>(ShellApp)>;

// The calling page's origin as the permission table sees it.
struct CallOrigin {
  bool local = false;  // the built-in assets' origin
  // Remote: the tuple origin of the page (scheme lower case, host serialized, port none when
  // it is the scheme's default).
  std::string scheme;
  std::string host;
  std::optional<uint16_t> port;
};
// Whether the permission table grants `command` to this window, webview and origin. Called on
// the main thread for every call before any handler sees it. Pages of an opaque origin (about:,
// data:, file:, sandboxed documents) are refused by the service without asking.
using AuthorizeFn = std::function<bool(std::string_view command, std::string_view window_label,
                                       std::string_view webview_label, const CallOrigin& origin)>;

struct AppDefinition {
  // Built-in pages keyed by path ("/index.html"), each stored as a Brotli stream; served on the
  // local scheme (local_page_url) and decoded when served.
  std::map<std::string, std::string> assets;
  // The default icon of every window: 16x16 8-bit RGBA, 1024 bytes (empty: none).
  std::string window_icon_rgba;
  int window_icon_size = 16;
  // Scripts added to every page of every window (main frame, document start, page world),
  // before the windows' own init scripts: global_api_script() when the global API is exposed.
  std::vector<std::string> global_api_scripts;
  // The permission table's verdict; a missing function refuses every call.
  AuthorizeFn authorize;
  // Names the profile's data and cache folders ($XDG_DATA_HOME/<identifier>,
  // $XDG_CACHE_HOME/<identifier>); empty: a profile kept in memory only (tests, benchmarks).
  std::string identifier;
};

// The service's page script: window.__VELKA__.core.invoke(name, args) -> Promise and
// window.__VELKA__.event.listen(name, callback) -> Promise<unlisten function>; a callback gets
// {event, id, payload}.
const std::string& global_api_script();

// The commands the service serves itself (before the handler), with the framework's qualified
// names "plugin:<group>|<command>". The permission table must grant them like the shell's own.
struct BuiltinCommandGroup {
  std::string group;                  // "event"
  std::vector<std::string> commands;  // "listen", "unlisten"
};
const std::vector<BuiltinCommandGroup>& builtin_command_groups();
std::vector<std::string> builtin_command_names();  // "plugin:event|listen", ...

// The local scheme's origin and a built-in page's address ("velka://localhost/index.html").
inline constexpr std::string_view kLocalScheme = "velka";
inline constexpr std::string_view kLocalHost = "localhost";
std::string local_page_url(std::string_view path);

// Builds the application and runs the event loop on the calling thread. The process ends from
// inside the loop: with 0 when its last window is gone, or with the code of exit_app. Returns
// only when the application cannot be built (no display, no engine).
Error run_app(AppDefinition definition, CommandHandler handler, SetupHook setup);

// For unit tests of command bodies, without a display: an application with no event loop (state
// works; window operations and emit fail with kLoopGone, exit_app ends nothing), and a responder
// whose one answer goes to `sink` on the answering thread.
ShellApp make_detached_app();
Responder make_detached_responder(std::function<void(Result<Json>)> sink);

// The display text of a platform error, as forwarded to a page.
inline std::string error_text(const Error& error) {
  return error.text;
}

}  // namespace velka::platform
