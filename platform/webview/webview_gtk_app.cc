// The application: the event loop, the road to the main thread, type-keyed state, the local
// scheme and the exit rule.
#include <glib/gstdio.h>

#include "platform/os/process.h"
#include "platform/os/text.h"
#include "platform/webview/invoke_key.h"
#include "platform/webview/local_assets.h"
#include "platform/webview/page_scripts.h"
#include "platform/webview/webview_core.h"
#include "platform/webview/webview_texts.h"

namespace velka::platform {
namespace webview_detail {
namespace {

// Runs once per wake: G_SOURCE_REMOVE drops the source, and run_on_main schedules another when new
// work arrives.
gboolean drain_from_idle(gpointer data) {
  static_cast<AppCore*>(data)->drain_queue();
  return G_SOURCE_REMOVE;
}

void serve_local_scheme(WebKitURISchemeRequest* request, gpointer data) {
  auto* app = static_cast<AppCore*>(data);
  const char* host_uri = webkit_uri_scheme_request_get_uri(request);
  std::string expected_prefix = std::string(kLocalScheme) + "://" + std::string(kLocalHost) + "/";
  const char* path = webkit_uri_scheme_request_get_path(request);
  // Starts out as the failure, so a request for another host, or one without a URI or path, ends
  // in the same not-found answer as a missing asset.
  Result<LocalPage> page = Error::message("not found");
  if (host_uri != nullptr && g_str_has_prefix(host_uri, expected_prefix.c_str()) && path) {
    page = serve_local_page(app->definition.assets, path);
  }
  if (!page) {
    GError* error =
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, page.error().text.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap because the engine may read the stream after this function has
  // returned. The GBytes owns the string and deletes it through the callback once the last
  // reference is dropped.
  auto* body = new std::string(std::move(page->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  // Copied into a std::string because the engine call needs NUL-terminated text.
  std::string mime(page->mime_type);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   mime.c_str());
  // The request and the stream hold their own references, so the two taken here are given back.
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

GdkPixbuf* make_icon(const AppDefinition& definition) {
  int size = definition.window_icon_size;
  // The pixels must be a square of four bytes each: a size of 32 needs exactly 32 * 32 * 4 = 4096
  // bytes. Anything else gives no icon, and the windows then skip setting one. The cast comes
  // first so that the product is computed in size_t and not in int.
  if (size <= 0 || definition.window_icon_rgba.size() != static_cast<size_t>(size) * size * 4) {
    return nullptr;
  }
  GBytes* bytes =
      g_bytes_new(definition.window_icon_rgba.data(), definition.window_icon_rgba.size());
  // Eight bits per channel with alpha; the row stride is size * 4, 128 bytes for a size of 32,
  // with no padding between rows.
  GdkPixbuf* icon =
      gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4);
  g_bytes_unref(bytes);
  return icon;
}

WebKitWebContext* make_web_context(AppCore& app) {
  WebKitWebsiteDataManager* data;
  // Without an identifier there is no directory to name, so cookies and other site data stay in
  // memory and end with the process.
  if (app.definition.identifier.empty()) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    gchar* data_dir =
        g_build_filename(g_get_user_data_dir(), app.definition.identifier.c_str(), nullptr);
    gchar* cache_dir =
        g_build_filename(g_get_user_cache_dir(), app.definition.identifier.c_str(), nullptr);
    data = webkit_website_data_manager_new("base-data-directory", data_dir, "base-cache-directory",
                                           cache_dir, nullptr);
    g_free(data_dir);
    g_free(cache_dir);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  std::string scheme(kLocalScheme);
  // The scheme handler receives a plain pointer to the app, so the AppCore must outlive this
  // context.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_local_scheme, &app,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  // Built-in pages carry the local grants of the permission table: a remote page may neither
  // load them nor send its window to them.
  webkit_security_manager_register_uri_scheme_as_local(security, scheme.c_str());
  return context;
}

}  // namespace

// On the main thread the work runs before this returns, ahead of anything still queued; from
// elsewhere it is queued in order and true means accepted, not finished. False means that the work
// was not taken and the caller has to report or undo.
bool AppCore::run_on_main(std::function<void()> work) {
  if (detached || loop_gone.load()) return false;
  if (on_main_thread()) {
    work();
    return true;
  }
  bool wake;
  {
    std::lock_guard lock(queue_mutex);
    queue.push_back(std::move(work));
    // Only the push that finds no wake pending schedules one. If three threads push before the
    // drain, the first sets the flag and a single drain runs all three pieces.
    wake = !wake_scheduled;
    wake_scheduled = true;
  }
  if (wake) g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, drain_from_idle, this, nullptr);
  return true;
}

void AppCore::drain_queue() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(queue_mutex);
    // The queue is swapped out and the flag lowered under one lock, so work pushed after this
    // point schedules its own wake. The batch then runs without the lock, which lets a piece of
    // work call run_on_main or let other threads queue more.
    batch.swap(queue);
    wake_scheduled = false;
  }
  for (auto& work : batch) work();
}

void end_loop_when_no_windows(AppCore& app) {
  bool empty;
  {
    std::lock_guard lock(app.windows_mutex);
    empty = app.windows.empty();
  }
  // Popups keep the loop alive as windows do. A quit already under way is left alone, since exit
  // code 0 here would overwrite the code given to exit_app. The popup count and the quitting flag
  // have no lock and belong to the main thread.
  if (empty && app.popups == 0 && !app.quitting) {
    app.quitting = true;
    app.exit_code = 0;
    g_main_loop_quit(app.loop);
  }
}

}  // namespace webview_detail

using webview_detail::AppCore;
using webview_detail::WindowCore;

void ShellApp::put_state_erased(std::type_index type, std::shared_ptr<void> value) const {
  std::lock_guard lock(core_->state_mutex);
  // The first value stored for a type stays: try_emplace leaves an existing entry alone, so
  // pointers already handed out by get_state_erased remain valid.
  core_->state.try_emplace(type, std::move(value));
}

void* ShellApp::get_state_erased(std::type_index type) const {
  std::lock_guard lock(core_->state_mutex);
  auto it = core_->state.find(type);
  return it == core_->state.end() ? nullptr : it->second.get();
}

Result<void> ShellApp::emit(std::string_view event, const Json& payload) const {
  return emit_text(event, json_write(payload));
}

Result<void> ShellApp::emit(std::string_view event, const OrderedJson& payload) const {
  return emit_text(event, json_write(payload));
}

Result<void> ShellApp::emit_text(std::string_view event, std::string payload_json) const {
  if (event.empty()) return Error::message(std::string(kEventNameEmpty));
  // The name is written as JSON to become a quoted, escaped literal in the script, while the plain
  // name travels along for emit_now to look up listening windows. Success means that the event was
  // handed over, not that a page received it.
  std::string name(event);
  // The script is written on the calling thread so the main thread only hands it over.
  std::string script = webview_detail::emit_script(json_write(Json(name)), payload_json);
  auto core = core_;
  if (!core->run_on_main([core, name = std::move(name), script = std::move(script)] {
        webview_detail::emit_now(*core, name, script);
      })) {
    return Error::message(std::string(kLoopGone));
  }
  return {};
}

void ShellApp::exit_app(int code) const {
  {
    std::lock_guard lock(core_->state_mutex);
    // Recorded before anything else, so requested_exit_code reports it even for a detached app,
    // where this is the whole effect.
    core_->requested_exit_code = code;
  }
  if (core_->detached) return;
  auto core = core_;
  if (!core->run_on_main([core, code] {
        core->quitting = true;
        core->exit_code = code;
        g_main_loop_quit(core->loop);
      })) {
    // With the loop gone nothing is left to quit, so the process ends directly with the code.
    exit_process(code);
  }
}

std::optional<int> ShellApp::requested_exit_code() const {
  std::lock_guard lock(core_->state_mutex);
  return core_->requested_exit_code;
}

Result<ShellWindow> ShellApp::create_window(WindowOptions options) const {
  if (options.label.empty()) return Error::message(std::string(kLabelEmpty));
  if (core_->detached || core_->loop_gone.load()) return Error::message(std::string(kLoopGone));
  auto window = std::make_shared<WindowCore>();
  window->label = options.label;
  window->app = core_;
  {
    std::lock_guard lock(core_->windows_mutex);
    if (core_->windows.count(options.label) != 0) {
      return Error::message(fill_text(kLabelTaken, {options.label}));
    }
    // The label is reserved before the native window exists, so a second call with the same label
    // fails at once, even from another thread. The entry also counts as an open window for the
    // exit rule.
    core_->windows.emplace(options.label, window);
  }
  bool posted = core_->run_on_main([window, options = std::move(options)]() mutable {
    webview_detail::create_window_now(window, std::move(options));
  });
  if (!posted) {
    std::lock_guard lock(core_->windows_mutex);
    // The reservation is taken back, otherwise the label would stay taken by a window that was
    // never built.
    core_->windows.erase(window->label);
    return Error::message(std::string(kLoopGone));
  }
  return ShellWindow(window);
}

std::optional<ShellWindow> ShellApp::find_window(std::string_view label) const {
  std::lock_guard lock(core_->windows_mutex);
  auto it = core_->windows.find(label);
  if (it == core_->windows.end()) return std::nullopt;
  return ShellWindow(it->second);
}

std::vector<ShellWindow> ShellApp::windows() const {
  std::vector<ShellWindow> out;
  std::lock_guard lock(core_->windows_mutex);
  for (const auto& [label, window] : core_->windows) out.emplace_back(window);
  return out;
}

const std::vector<BuiltinCommandGroup>& builtin_command_groups() {
  static const std::vector<BuiltinCommandGroup> kGroups = {
      {"event", {"listen", "unlisten"}},
  };
  return kGroups;
}

std::vector<std::string> builtin_command_names() {
  std::vector<std::string> names;
  for (const auto& group : builtin_command_groups()) {
    for (const auto& command : group.commands) {
      // Gives names such as "plugin:event|listen", the form the command channel compares against.
      names.push_back("plugin:" + group.group + "|" + command);
    }
  }
  return names;
}

std::string local_page_url(std::string_view path) {
  std::string url = std::string(kLocalScheme) + "://" + std::string(kLocalHost);
  // "index.html" and "/index.html" give the same URL, and an empty path gives the root.
  if (!path.starts_with('/')) url += '/';
  url += path;
  return url;
}

// An app without a loop: its state can be stored and read, while emit and create_window fail
// because run_on_main refuses work.
ShellApp make_detached_app() {
  auto core = std::make_shared<AppCore>();
  core->detached = true;
  core->loop_gone = true;
  return ShellApp(core);
}

// Returns only when start-up fails; after the loop ends, the process exits here with the recorded
// code.
Error run_app(AppDefinition definition, CommandHandler handler, SetupHook setup) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return Error::message("cannot open the display: GTK could not be initialised");
  }
  auto key = webview_detail::make_invoke_key();
  if (!key) return key.error();

  auto core = std::make_shared<AppCore>();
  core->definition = std::move(definition);
  core->handler = std::move(handler);
  core->invoke_key = std::move(*key);
  core->channel_script = webview_detail::channel_script(core->invoke_key);
  // Must be set before any call to run_on_main, which compares against it to choose between
  // running work in place and queueing it.
  core->main_thread = std::this_thread::get_id();
  core->loop = g_main_loop_new(nullptr, FALSE);
  core->web_context = webview_detail::make_web_context(*core);
  core->icon = webview_detail::make_icon(core->definition);

  struct SetupCall {
    std::shared_ptr<AppCore> core;
    SetupHook setup;
  };
  auto* call = new SetupCall{core, std::move(setup)};
  // Setup waits for the running loop, so that a call to exit_app inside it has a loop to quit. The
  // high priority puts it ahead of wakes at default priority.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer data) -> gboolean {
        std::unique_ptr<SetupCall> call(static_cast<SetupCall*>(data));
        if (call->setup) {
          Result<void> done = call->setup(ShellApp(call->core));
          if (!done) {
            fatal_error("error while running velka desktop shell: setup failed: " +
                        done.error().text);
          }
        }
        return G_SOURCE_REMOVE;
      },
      call, nullptr);

  g_main_loop_run(core->loop);
  // From here on run_on_main refuses work, so late callers on other threads get an error.
  core->loop_gone = true;
  exit_process(core->exit_code);
}

}  // namespace velka::platform
