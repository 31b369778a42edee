// The GTK/WebKitGTK backend's own state behind ShellApp and ShellWindow. Only the backend's
// source files include this.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/webview/call_origin.h"
#include "platform/webview/webview.h"

namespace velka::platform::webview_detail {

struct AppCore {
  // Fixed once the application is built.
  AppDefinition definition;
  CommandHandler handler;
  std::string invoke_key;
  std::string channel_script;
  bool detached = false;  // no event loop (make_detached_app)
  std::thread::id main_thread;

  // The road from other threads to the main thread: one queue, drained in order, woken by one
  // idle source at a time.
  std::atomic<bool> loop_gone{false};
  std::mutex queue_mutex;
  std::deque<std::function<void()>> queue;
  bool wake_scheduled = false;

  // Main thread only.
  GMainLoop* loop = nullptr;
  WebKitWebContext* web_context = nullptr;
  GdkPixbuf* icon = nullptr;
  int popups = 0;  // windows opened by pages (window.open), which have no label
  int exit_code = 0;
  bool quitting = false;

  // Windows by label, also those whose creation is still queued: a label is taken from the
  // request on.
  mutable std::mutex windows_mutex;
  std::map<std::string, std::shared_ptr<WindowCore>, std::less<>> windows;

  mutable std::mutex state_mutex;
  std::unordered_map<std::type_index, std::shared_ptr<void>> state;
  std::optional<int> requested_exit_code;

  bool on_main_thread() const { return !detached && std::this_thread::get_id() == main_thread; }
  // Runs `work` on the main thread: directly when called there, else queued behind earlier
  // requests. False when the loop is gone (the work is dropped).
  bool run_on_main(std::function<void()> work);
  void drain_queue();
};

struct WindowCore {
  std::string label;
  std::shared_ptr<AppCore> app;
  std::atomic<bool> gone{false};
  // Tells this window's calls from those of popups, which the engine may give its scripts and
  // handler although they have a content manager of their own.
  std::string view_token;

  // Main thread only.
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  CommittedOrigin committed;
  std::vector<WindowListener> listeners;
  std::vector<LoadFailedHandler> load_failed;
  // Event name -> handler ids the current document has registered (plugin:event|listen).
  std::map<std::string, std::set<uint64_t>, std::less<>> event_handlers;
  int clears_in_flight = 0;
  std::deque<std::function<void()>> after_clear;
  bool drag_drop = true;
  bool own_drop_pending = false;
  int last_x = 0, last_y = 0, last_width = 0, last_height = 0;
  // A size asked for that the window manager has not confirmed yet, so that center() places
  // the window for the size it is about to have, and once more when it has it.
  std::optional<std::pair<int, int>> requested_size;
  gint64 requested_at = 0;  // g_get_monotonic_time of the request
  bool center_when_sized = false;
  // How creation opens the window; kept while it waits for ShellWindow::open.
  struct Opening {
    bool maximized = false;
    bool visible = true;
    bool focused = true;
  };
  std::optional<Opening> unopened;
};

// One call's answer, given once.
struct PendingReply {
  virtual ~PendingReply() = default;
  virtual void deliver_value(const Json& value) = 0;
  virtual void deliver_failure(std::string_view failure) = 0;
  std::atomic<bool> answered{false};
};

// Window-side pieces the channel and the app code share.
void deliver_window_event(WindowCore& window, const WindowEvent& event);
void create_window_now(const std::shared_ptr<WindowCore>& window, WindowOptions options);
// Maximizes as asked, starts the first load of `url` and shows the window (main thread).
void open_now(WindowCore& window, const WindowCore::Opening& opening, const WindowUrl& url);
void end_loop_when_no_windows(AppCore& app);
std::shared_ptr<WindowCore> window_of_view(WebKitWebView* view);
// Runs `body` on the main thread with the window's engine view, as the window's operations run;
// for the backend's own code and tests, which reach engine settings that no operation offers.
Result<void> with_native_webview(const ShellWindow& window,
                                 std::function<void(WebKitWebView*)> body);

// Channel: the isolated world's handler and the service's own commands.
gboolean on_channel_message(WebKitUserContentManager* manager, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer window_core);
void emit_now(AppCore& app, const std::string& event, const std::string& script);

}  // namespace velka::platform::webview_detail
