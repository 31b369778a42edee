// Windows: creation with one webview each, the window operations, window events, load failures
// and popups opened by pages.
#include <cmath>
#include <future>

#include "platform/webview/invoke_key.h"
#include "platform/webview/page_scripts.h"
#include "platform/webview/webview_core.h"
#include "platform/webview/webview_texts.h"

namespace velka::platform {
namespace webview_detail {
namespace {

// Name under which a view stores a heap-held shared_ptr to its WindowCore. That reference keeps
// the core alive as long as the view, which the signal handlers rely on because they get plain
// pointers.
constexpr char kWindowKey[] = "velka-window-core";

Error window_gone() {
  return Error::message(std::string(kWindowGone));
}
Error loop_gone() {
  return Error::message(std::string(kLoopGone));
}

// Runs `op` on the main thread with the live window; see the header for the threading rule.
Result<void> window_op(const std::shared_ptr<WindowCore>& window,
                       std::function<void(WindowCore&)> op) {
  // The flag is atomic and gives an early answer on any thread. The view pointer belongs to the
  // main thread, so it is tested only there.
  if (!window || window->gone.load()) return window_gone();
  AppCore& app = *window->app;
  if (app.on_main_thread()) {
    if (window->view == nullptr) return window_gone();
    op(*window);
    return {};
  }
  // Success here means queued. The window may be destroyed before its turn, so the closure tests
  // again and drops the operation silently. Work runs in queue order, so an operation posted after
  // create_window from the same thread finds the view already built.
  if (!app.run_on_main([window, op = std::move(op)] {
        if (!window->gone.load() && window->view != nullptr) op(*window);
      })) {
    return loop_gone();
  }
  return {};
}

// A query answered on the main thread; waits for it when asked elsewhere.
template <typename T>
Result<T> window_query(const std::shared_ptr<WindowCore>& window,
                       std::function<Result<T>(WindowCore&)> query) {
  if (!window || window->gone.load()) return window_gone();
  AppCore& app = *window->app;
  // The main thread must answer in place: waiting on the future would block the very thread that
  // has to run the query.
  if (app.on_main_thread()) {
    if (window->view == nullptr) return window_gone();
    return query(*window);
  }
  // Shared because std::function needs a copyable closure and a promise can only be moved.
  auto answer = std::make_shared<std::promise<Result<T>>>();
  auto future = answer->get_future();
  if (!app.run_on_main([window, query = std::move(query), answer] {
        if (window->gone.load() || window->view == nullptr) {
          // The closure answers on this branch too, so that the waiting thread is released when
          // the window has gone in the meantime.
          answer->set_value(window_gone());
        } else {
          answer->set_value(query(*window));
        }
      })) {
    return loop_gone();
  }
  return future.get();
}

void add_page_script(WebKitUserContentManager* manager, const std::string& source,
                     const char* world) {
  // A null world puts the script among the page's own scripts; a name puts it in a separate world
  // whose globals the page does not see. Both kinds run at document start, before the page's
  // scripts, and in the top frame only.
  WebKitUserScript* script =
      world ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr)
            : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void load_now(WindowCore& window, std::string url) {
  // A queued load holds a plain reference to the window. That holds up because on_destroy empties
  // the list and the clearing callback keeps the core alive while it runs the entries.
  if (window.clears_in_flight > 0) {
    // Loading before the clearing has ended could send the cookies that are being removed.
    window.after_clear.push_back(
        [&window, url = std::move(url)] { webkit_web_view_load_uri(window.view, url.c_str()); });
    return;
  }
  webkit_web_view_load_uri(window.view, url.c_str());
}

// --- window and view signals ---

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  // Set first, so that other threads asking from now on are refused while the rest is torn down.
  window->gone = true;
  AppCore& app = *window->app;
  {
    std::lock_guard lock(app.windows_mutex);
    auto it = app.windows.find(window->label);
    // The entry is removed only if it still is this very window, so another window stored under
    // the label is left in place.
    if (it != app.windows.end() && it->second.get() == window) app.windows.erase(it);
  }
  WindowEvent event;
  event.kind = WindowEvent::Kind::kDestroyed;
  // Listeners hear of the end before the list is emptied below; by then the label is free again
  // and is_alive is false.
  deliver_window_event(*window, event);
  if (window->view) {
    WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window->view);
    // The view and its content manager can outlive the window if something else holds a reference,
    // and their handlers carry a plain pointer to this core.
    g_signal_handlers_disconnect_by_data(manager, window);
    g_signal_handlers_disconnect_by_data(window->view, window);
  }
  window->listeners.clear();
  window->load_failed.clear();
  window->event_handlers.clear();
  window->after_clear.clear();
  window->view = nullptr;
  window->window = nullptr;
  // Comes last, since the exit rule counts the entries left in the window map and this window had
  // to be out of it.
  end_loop_when_no_windows(app);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kCloseRequested;
  deliver_window_event(*static_cast<WindowCore*>(data), event);
  // FALSE lets GTK go on to destroy the window; a listener is told of the request but cannot
  // refuse it.
  return FALSE;
}

gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kFocusChanged;
  event.focused = true;
  deliver_window_event(*static_cast<WindowCore*>(data), event);
  // FALSE passes the event on, so GTK's own focus handling still runs.
  return FALSE;
}

gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer data) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kFocusChanged;
  event.focused = false;
  deliver_window_event(*static_cast<WindowCore*>(data), event);
  return FALSE;
}

// Moves the window so that a window of `width` x `height` stands in the middle of the work
// area of its monitor.
void center_for(WindowCore& w, int width, int height) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w.window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(w.window));
  // A window not yet realised has no native window and so no monitor of its own; the primary
  // monitor stands in, then the first one. With no monitor at all the window stays where it is.
  GdkMonitor* monitor = native ? gdk_display_get_monitor_at_window(display, native)
                               : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // For a work area of 1920 x 1040 at (0, 40) and a window of 800 x 600 this gives x = 0 + 1120 /
  // 2 = 560 and y = 40 + 440 / 2 = 260.
  gtk_window_move(w.window, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// A size request counts as pending for this long at most, in case the window manager never
// grants it exactly.
constexpr gint64 kSizeRequestLifetimeUs = 2 * G_USEC_PER_SEC;

gboolean on_configure(GtkWidget*, GdkEventConfigure* configure, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  // Only an exact match settles the request. Other sizes on the way, such as steps of a resize,
  // leave it pending until center finds it expired.
  if (window->requested_size &&
      window->requested_size == std::make_pair(configure->width, configure->height)) {
    window->requested_size.reset();
    if (window->center_when_sized) {
      // Cleared so that the window is centred once for the request and later moves by the user are
      // left alone.
      window->center_when_sized = false;
      center_for(*window, configure->width, configure->height);
    }
  }
  // GTK sends one signal for both moving and resizing, so each is compared with the last values
  // reported. Dragging a window without resizing it yields kMoved alone.
  if (configure->width != window->last_width || configure->height != window->last_height) {
    window->last_width = configure->width;
    window->last_height = configure->height;
    WindowEvent event;
    event.kind = WindowEvent::Kind::kResized;
    event.width = configure->width;
    event.height = configure->height;
    deliver_window_event(*window, event);
  }
  if (configure->x != window->last_x || configure->y != window->last_y) {
    window->last_x = configure->x;
    window->last_y = configure->y;
    WindowEvent event;
    event.kind = WindowEvent::Kind::kMoved;
    event.x = configure->x;
    event.y = configure->y;
    deliver_window_event(*window, event);
  }
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent load_event, gpointer data) {
  // At commit the view's URI is that of the new document; at earlier stages the old one may still
  // be showing.
  if (load_event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = static_cast<WindowCore*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  // on_channel_message compares the origin in each call with this value, so a call still carrying
  // the previous document's origin is dropped once the origins differ.
  window->committed = committed_origin(uri ? uri : "");
  // A new document has registered nothing yet.
  window->event_handlers.clear();
  // The new document starts without the token, and the channel drops calls that do not carry it.
  // It is delivered in the channel's world, apart from the page's own globals.
  std::string script = view_token_script(window->view_token);
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                      kChannelWorld, nullptr, nullptr, nullptr, nullptr);
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                        gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  // FALSE leaves the failure to the engine, which shows its own error page.
  if (window->load_failed.empty()) return FALSE;
  LoadFailure failure;
  failure.url = failing_uri ? failing_uri : "";
  failure.code = error ? error->code : 0;
  failure.message = error && error->message ? error->message : "";
  // Error codes are numbered per domain, so the code means a cancellation only together with the
  // network domain.
  failure.cancelled = error && error->domain == WEBKIT_NETWORK_ERROR &&
                      error->code == WEBKIT_NETWORK_ERROR_CANCELLED;
  bool suppress = false;
  // Copied: a handler may add another one.
  auto handlers = window->load_failed;
  // The handler stands left of the ||, so each one runs even after an earlier one asked for
  // suppression. Results of true and then false still end as true.
  for (auto& handler : handlers) suppress = handler(failure) || suppress;
  return suppress ? TRUE : FALSE;
}

// Files dropped on a window whose service handles drops: ask for the list ourselves, so that the
// engine neither shows nor opens them.
gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time,
                      gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  GdkAtom uri_list = gdk_atom_intern_static_string("text/uri-list");
  bool has_files = false;
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    if (GDK_POINTER_TO_ATOM(t->data) == uri_list) has_files = true;
  }
  if (!has_files) return FALSE;
  // Marks the data about to arrive as the answer to this request. Without the mark
  // on_drag_data_received would leave it to the engine.
  window->own_drop_pending = true;
  gtk_drag_get_data(widget, context, uri_list, time);
  // TRUE claims the drop and keeps the engine's own drop handler from running.
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                           GtkSelectionData* selection, guint, guint time, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  // Data requested by someone else, for instance by the engine during the drag, passes through
  // untouched.
  if (!window->own_drop_pending) return;
  window->own_drop_pending = false;
  WindowEvent event;
  event.kind = WindowEvent::Kind::kDragDrop;
  gchar** uris = gtk_selection_data_get_uris(selection);
  // The list is null when the selection holds no URIs; the event is then delivered with no paths.
  for (gchar** u = uris; u && *u; ++u) {
    gchar* path = g_filename_from_uri(*u, nullptr, nullptr);
    if (path) {
      event.paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  // Reports success, with FALSE for deletion so that the source keeps its files.
  gtk_drag_finish(context, TRUE, FALSE, time);
  // Stops the engine's handler from also receiving the data and acting on it.
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  // Delivered after the drag is finished, so a slow listener does not keep the drag source
  // waiting.
  deliver_window_event(*window, event);
}

// --- popups (window.open, target=_blank) ---

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction*, gpointer data);

// The popup stays hidden until the engine has settled its window properties; this shows the window
// and its view together.
void on_popup_ready(WebKitWebView* view, gpointer) {
  gtk_widget_show_all(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

void on_popup_close(WebKitWebView* view, gpointer) {
  // Destroying the toplevel also leads to on_popup_destroy, which keeps the count right however
  // the popup is closed.
  gtk_widget_destroy(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

void on_popup_destroy(GtkWidget*, gpointer data) {
  auto* app = static_cast<AppCore*>(data);
  --app->popups;
  // The last popup may outlive the last window, so the exit rule has to be tried here as well.
  end_loop_when_no_windows(*app);
}

// A popup gets a view of its own content manager: none of the service's scripts and no
// channel, so nothing in it can reach a command.
GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction*, gpointer data) {
  auto* app = static_cast<AppCore*>(data);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // The engine requires a view returned from this signal to be related to its opener, and takes
  // the web context from it.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener,
                                            "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  GtkWidget* popup = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(popup), 800, 600);
  if (app->icon) gtk_window_set_icon(GTK_WINDOW(popup), app->icon);
  gtk_container_add(GTK_CONTAINER(popup), GTK_WIDGET(view));
  // Paired with the decrement in on_popup_destroy; a missed pair would either keep the loop
  // running or end it too early.
  ++app->popups;
  g_signal_connect(popup, "destroy", G_CALLBACK(on_popup_destroy), app);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(on_popup_ready), app);
  g_signal_connect(view, "close", G_CALLBACK(on_popup_close), app);
  // A popup can open popups of its own, which go through the same function and are counted the
  // same way.
  g_signal_connect(view, "create", G_CALLBACK(on_create), app);
  return GTK_WIDGET(view);
}

void apply_min_size(GtkWindow* window, std::optional<LogicalSize> min_size) {
  if (!min_size) return;
  GdkGeometry hints{};
  hints.min_width = static_cast<int>(std::lround(min_size->width));
  hints.min_height = static_cast<int>(std::lround(min_size->height));
  // The flag makes GTK read only the two minimum fields; the zeroed rest of the structure is
  // ignored.
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
}

int logical(double value) {
  // Rounds to the nearest whole unit with halves away from zero, so 799.5 becomes 800 where a
  // plain cast would give 799.
  return static_cast<int>(std::lround(value));
}

}  // namespace

// Calls the listeners in the order they were added, on the thread that raised the signal. The copy
// also keeps the loop valid if a listener destroys the window, since on_destroy empties the
// original list.
void deliver_window_event(WindowCore& window, const WindowEvent& event) {
  auto listeners = window.listeners;  // a listener may add another one
  for (auto& listener : listeners) listener(event);
}

// Returns a strong reference, or null for a view that carries no core, as is the case for popups.
std::shared_ptr<WindowCore> window_of_view(WebKitWebView* view) {
  auto* holder =
      static_cast<std::shared_ptr<WindowCore>*>(g_object_get_data(G_OBJECT(view), kWindowKey));
  return holder ? *holder : nullptr;
}

// Must run on the main thread, with the label already reserved by create_window. Scripts and the
// channel are set up on the content manager before the view is made, so the first document already
// has them.
void create_window_now(const std::shared_ptr<WindowCore>& core, WindowOptions options) {
  AppCore& app = *core->app;
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (const auto& script : app.definition.global_api_scripts) {
    add_page_script(manager, script, nullptr);
  }
  add_page_script(manager, app.channel_script, kChannelWorld);
  for (const auto& script : options.init_scripts) add_page_script(manager, script, nullptr);
  std::string signal = std::string("script-message-with-reply-received::") + kChannelHandler;
  // Connected before the handler is registered, so no message can arrive without a receiver.
  g_signal_connect(manager, signal.c_str(), G_CALLBACK(on_channel_message), core.get());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannelHandler,
                                                                         kChannelWorld);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context,
                                            "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  // The view owns this shared_ptr and deletes it when it is finalised.
  g_object_set_data_full(G_OBJECT(view), kWindowKey, new std::shared_ptr<WindowCore>(core),
                         [](gpointer p) { delete static_cast<std::shared_ptr<WindowCore>*>(p); });

  GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* window = GTK_WINDOW(widget);
  gtk_window_set_title(window, options.title.c_str());
  gtk_window_set_default_size(window, logical(options.inner_size.width),
                              logical(options.inner_size.height));
  apply_min_size(window, options.min_inner_size);
  if (app.icon) gtk_window_set_icon(window, app.icon);
  gtk_window_set_decorated(window, options.decorations);
  gtk_window_set_resizable(window, options.resizable);
  if (!options.focused) gtk_window_set_focus_on_map(window, FALSE);
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(view));

  // If no token can be made, view_token stays empty and on_channel_message drops the calls from
  // this window; the window itself still opens.
  if (auto token = make_invoke_key()) core->view_token = std::move(*token);
  core->window = window;
  // The window and view pointers are set before the signals are connected, because handlers and
  // queued operations read them.
  core->view = view;
  core->drag_drop = options.drag_drop;

  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), core.get());
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), core.get());
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_in), core.get());
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_out), core.get());
  g_signal_connect(widget, "configure-event", G_CALLBACK(on_configure), core.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), core.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), core.get());
  g_signal_connect(view, "create", G_CALLBACK(on_create), &app);
  // Connected only on request; otherwise drops are left to the engine's own handling.
  if (options.drag_drop) {
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), core.get());
    g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), core.get());
  }

  const WindowCore::Opening opening{options.maximized, options.visible, options.focused};
  if (options.open_later) {
    // The window is built but neither shown nor loaded. The choices are kept for
    // ShellWindow::open, which uses them once.
    core->unopened = opening;
    return;
  }
  open_now(*core, opening, options.url);
}

void open_now(WindowCore& core, const WindowCore::Opening& opening, const WindowUrl& address) {
  // Asked for before the window is shown, so that it can appear maximised instead of growing
  // afterwards.
  if (opening.maximized) gtk_window_maximize(core.window);
  // An app address is a path inside the local scheme and is completed by local_page_url; any other
  // address is loaded as given.
  std::string url =
      address.kind == WindowUrl::Kind::kApp ? local_page_url(address.value) : address.value;
  webkit_web_view_load_uri(core.view, url.c_str());
  // The view is shown even if the window stays hidden, because ShellWindow::show later shows only
  // the window and not its children.
  gtk_widget_show(GTK_WIDGET(core.view));
  if (opening.visible) {
    gtk_widget_show(GTK_WIDGET(core.window));
    if (opening.focused) {
      gtk_window_present(core.window);
      gtk_widget_grab_focus(GTK_WIDGET(core.view));
    }
  }
}

}  // namespace webview_detail

using webview_detail::window_op;
using webview_detail::window_query;
using webview_detail::WindowCore;

const std::string& ShellWindow::window_label() const {
  // Needs a handle that holds a core, as app() does; is_alive also accepts an empty one.
  return core_->label;
}
bool ShellWindow::is_alive() const {
  return core_ && !core_->gone.load();
}
ShellApp ShellWindow::app() const {
  return ShellApp(core_->app);
}

Result<void> ShellWindow::show() const {
  return window_op(core_, [](WindowCore& w) { gtk_widget_show(GTK_WIDGET(w.window)); });
}

Result<void> ShellWindow::hide() const {
  return window_op(core_, [](WindowCore& w) { gtk_widget_hide(GTK_WIDGET(w.window)); });
}

Result<void> ShellWindow::set_focus() const {
  return window_op(core_, [](WindowCore& w) {
    gtk_window_present_with_time(w.window, GDK_CURRENT_TIME);
    gtk_widget_grab_focus(GTK_WIDGET(w.view));
  });
}

Result<void> ShellWindow::close() const {
  // Takes the same road as the title bar's close button: on_delete tells the listeners first, then
  // GTK destroys the window.
  return window_op(core_, [](WindowCore& w) { gtk_window_close(w.window); });
}

Result<void> ShellWindow::center() const {
  return window_op(core_, [](WindowCore& w) {
    // Both times are in microseconds, so a request made 500,000 ago still counts and one made
    // 2,000,000 ago does not.
    if (w.requested_size &&
        g_get_monotonic_time() - w.requested_at < webview_detail::kSizeRequestLifetimeUs) {
      // set_size is asynchronous: centre for the size asked for now, and again once it holds.
      w.center_when_sized = true;
      webview_detail::center_for(w, w.requested_size->first, w.requested_size->second);
      return;
    }
    // An expired request is dropped, and the window is centred for the size it has now.
    w.requested_size.reset();
    int width = 0, height = 0;
    gtk_window_get_size(w.window, &width, &height);
    webview_detail::center_for(w, width, height);
  });
}

Result<void> ShellWindow::maximize() const {
  return window_op(core_, [](WindowCore& w) { gtk_window_maximize(w.window); });
}

Result<void> ShellWindow::unmaximize() const {
  return window_op(core_, [](WindowCore& w) { gtk_window_unmaximize(w.window); });
}

Result<void> ShellWindow::set_fullscreen(bool fullscreen) const {
  return window_op(core_, [fullscreen](WindowCore& w) {
    if (fullscreen) {
      gtk_window_fullscreen(w.window);
    } else {
      gtk_window_unfullscreen(w.window);
    }
  });
}

Result<void> ShellWindow::set_decorations(bool decorations) const {
  return window_op(
      core_, [decorations](WindowCore& w) { gtk_window_set_decorated(w.window, decorations); });
}

Result<void> ShellWindow::set_size(LogicalSize inner_size) const {
  return window_op(core_, [inner_size](WindowCore& w) {
    int width = webview_detail::logical(inner_size.width);
    int height = webview_detail::logical(inner_size.height);
    // Stored in the same whole units that on_configure compares, and before the resize is asked
    // for. A later call replaces the request and restarts its lifetime.
    w.requested_size = std::make_pair(width, height);
    w.requested_at = g_get_monotonic_time();
    gtk_window_resize(w.window, width, height);
  });
}

Result<void> ShellWindow::set_title(std::string title) const {
  return window_op(core_, [title = std::move(title)](WindowCore& w) {
    gtk_window_set_title(w.window, title.c_str());
  });
}

Result<bool> ShellWindow::is_visible() const {
  return window_query<bool>(core_, [](WindowCore& w) -> Result<bool> {
    // Reads GTK's shown flag, so a minimised window or one covered by others still counts as
    // visible.
    return gtk_widget_get_visible(GTK_WIDGET(w.window)) != FALSE;
  });
}

Result<std::string> ShellWindow::current_url() const {
  return window_query<std::string>(core_, [](WindowCore& w) -> Result<std::string> {
    const char* uri = webkit_web_view_get_uri(w.view);
    // Before the first load the engine has no URI, and the answer is an empty string.
    return std::string(uri ? uri : "");
  });
}

Result<void> ShellWindow::navigate(std::string url) const {
  return window_op(core_, [url = std::move(url)](WindowCore& w) mutable {
    webview_detail::load_now(w, std::move(url));
  });
}

Result<void> ShellWindow::open(WindowUrl url) const {
  return window_op(core_, [url = std::move(url)](WindowCore& w) {
    // Opening works once. On a window opened already the call changes nothing, although window_op
    // still reports success; navigate is the way to change the page then.
    if (!w.unopened) return;
    const WindowCore::Opening opening = *w.unopened;
    // Cleared before the page is loaded, so a nested call finds nothing left to open.
    w.unopened.reset();
    webview_detail::open_now(w, opening, url);
  });
}

Result<void> ShellWindow::clear_browsing_data() const {
  return window_op(core_, [](WindowCore& w) {
    WebKitWebsiteDataManager* data = webkit_web_view_get_website_data_manager(w.view);
    ++w.clears_in_flight;
    // The clearing ends at some later time, perhaps after the window is destroyed. This reference
    // keeps the core alive until the callback has run.
    auto* keep = new std::shared_ptr<WindowCore>(webview_detail::window_of_view(w.view));
    webkit_website_data_manager_clear(
        data, WEBKIT_WEBSITE_DATA_ALL, 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer p) {
          std::unique_ptr<std::shared_ptr<WindowCore>> keep(
              static_cast<std::shared_ptr<WindowCore>*>(p));
          // The result is not looked at: waiting loads go ahead even when the clearing failed,
          // otherwise the window would stay on its old page.
          webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                   nullptr);
          WindowCore& window = **keep;
          // Only the last of several overlapping clearings releases the loads. With two in flight
          // the first brings the count to 1 and returns, the second brings it to 0.
          if (--window.clears_in_flight > 0) return;
          // Taken out of the window first, so that work which queues something new does not change
          // the list being walked.
          auto waiting = std::move(window.after_clear);
          window.after_clear.clear();
          if (window.gone.load() || window.view == nullptr) return;
          for (auto& work : waiting) work();
        },
        keep);
  });
}

Result<void> ShellWindow::load_html(std::string html) const {
  return window_op(core_, [html = std::move(html)](WindowCore& w) {
    // about:blank as the base gives a document of no origin, as a string navigation does.
    webkit_web_view_load_html(w.view, html.c_str(), "about:blank");
  });
}

Result<void> ShellWindow::add_window_listener(WindowListener listener) const {
  return window_op(core_, [listener = std::move(listener)](WindowCore& w) mutable {
    // When called from another thread the listener joins the list only once the queue reaches it;
    // events raised before that do not reach it.
    w.listeners.push_back(std::move(listener));
  });
}

Result<void> ShellWindow::on_load_failed(LoadFailedHandler handler) const {
  return window_op(core_, [handler = std::move(handler)](WindowCore& w) mutable {
    // A handler that returns true keeps the engine's error page from being shown; see the signal
    // handler above for how several answers combine.
    w.load_failed.push_back(std::move(handler));
  });
}

namespace webview_detail {

Result<void> with_native_webview(const ShellWindow& window,
                                 std::function<void(WebKitWebView*)> body) {
  // The body runs on the main thread while the view is known to exist, and from other threads it
  // may run after this returns. It should not keep the pointer, which carries no reference of its
  // own.
  return window_op(window.core(), [body = std::move(body)](WindowCore& w) { body(w.view); });
}

}  // namespace webview_detail

}  // namespace velka::platform
