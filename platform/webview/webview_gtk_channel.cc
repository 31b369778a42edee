// The command channel: calls from the isolated world's handler, judged and handed to the
// command handler; answers carried back to the main thread; events sent to listening pages.
#include <exception>

#include "platform/os/text.h"
#include "platform/webview/channel_json.h"
#include "platform/webview/command_arg.h"
#include "platform/webview/invoke_key.h"
#include "platform/webview/page_scripts.h"
#include "platform/webview/webview_core.h"
#include "platform/webview/webview_texts.h"

namespace velka::platform {
namespace webview_detail {
namespace {

// The answer of one call through the engine's reply object, which only the main thread touches.
class ScriptReply final : public PendingReply {
 public:
  ScriptReply(std::shared_ptr<AppCore> app, WebKitScriptMessageReply* reply, JSCContext* context,
              uint64_t id)
      : app_(std::move(app)),
        reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        id_(id) {}

  ~ScriptReply() override {
    // Unanswered: the engine resolves the channel's promise with nothing, which the channel
    // script ignores.
    release(std::string(), false);
  }

  void deliver_value(const Json& value) override {
    release(reply_text(id_, true, json_write(value)), true);
  }
  void deliver_failure(std::string_view failure) override {
    release(reply_text(id_, false, utf8_lossy(failure)), true);
  }

 private:
  static void hand_over(WebKitScriptMessageReply* reply, JSCContext* context,
                        const std::string& text, bool answer) {
    if (answer && text.find('\0') == std::string::npos) {
      // The engine's error route carries a plain text: about half the cost of a script value,
      // which the engine serialises. The channel script reads the answer from the rejection.
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    } else if (answer) {
      // A text holding NUL would be cut short there; it goes as a string value.
      GBytes* bytes = g_bytes_new_static(text.data(), text.size());
      JSCValue* value = jsc_value_new_string_from_bytes(context, bytes);
      g_bytes_unref(bytes);
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }

  void release(std::string text, bool answer) {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    reply_ = nullptr;
    context_ = nullptr;
    if (reply == nullptr) return;
    // A synchronous command answers while its call is still being received: straight to the
    // engine, without a closure on the heap.
    if (app_->on_main_thread() && !app_->loop_gone.load()) {
      hand_over(reply, context, text, answer);
      return;
    }
    // When the loop is gone the process is ending; the references go with it.
    app_->run_on_main([reply, context, text = std::move(text), answer] {
      hand_over(reply, context, text, answer);
    });
  }

  std::shared_ptr<AppCore> app_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  uint64_t id_;
};

class SinkReply final : public PendingReply {
 public:
  explicit SinkReply(std::function<void(Result<Json>)> sink) : sink_(std::move(sink)) {}
  void deliver_value(const Json& value) override { sink_(value); }
  void deliver_failure(std::string_view failure) override {
    sink_(Error::message(std::string(failure)));
  }

 private:
  std::function<void(Result<Json>)> sink_;
};

// The UTF-8 text of a string value, held without another copy.
class JsText {
 public:
  explicit JsText(JSCValue* value) {
    if (value && jsc_value_is_string(value)) bytes_ = jsc_value_to_string_as_bytes(value);
  }
  ~JsText() {
    if (bytes_) g_bytes_unref(bytes_);
  }
  JsText(const JsText&) = delete;
  JsText& operator=(const JsText&) = delete;
  bool ok() const { return bytes_ != nullptr; }
  std::string_view view() const {
    gsize size = 0;
    const char* data = static_cast<const char*>(g_bytes_get_data(bytes_, &size));
    return data ? std::string_view(data, size) : std::string_view();
  }

 private:
  GBytes* bytes_ = nullptr;
};

class JsValueRef {
 public:
  explicit JsValueRef(JSCValue* value) : value_(value) {}
  ~JsValueRef() {
    if (value_) g_object_unref(value_);
  }
  JsValueRef(const JsValueRef&) = delete;
  JsValueRef& operator=(const JsValueRef&) = delete;
  JSCValue* get() const { return value_; }

 private:
  JSCValue* value_;
};

// The head the channel script writes before the page's JSON: key, view token, top-frame flag,
// origin, line feed.
struct CallHead {
  std::string_view key;
  std::string_view view;
  bool top = false;
  std::string_view origin;
  std::string_view envelope;
};

std::optional<CallHead> read_head(std::string_view text) {
  constexpr size_t kFixed = 2 * kInvokeKeyLength + 1;
  if (text.size() < kFixed) return std::nullopt;
  size_t line_end = text.find('\n', kFixed);
  if (line_end == std::string_view::npos) return std::nullopt;
  CallHead head;
  head.key = text.substr(0, kInvokeKeyLength);
  head.view = text.substr(kInvokeKeyLength, kInvokeKeyLength);
  head.top = text[2 * kInvokeKeyLength] == '1';
  head.origin = text.substr(kFixed, line_end - kFixed);
  head.envelope = text.substr(line_end + 1);
  return head;
}

constexpr std::string_view kMissingParts = "missing string parts";
constexpr std::string_view kListen = "plugin:event|listen";
constexpr std::string_view kUnlisten = "plugin:event|unlisten";

Result<uint64_t> handler_id(const CommandCall& call) {
  auto id = command_arg_optional_u64(call, "handler");
  if (!id) return id.error();
  if (!*id) {
    return invalid_args(call, "handler", fill_text(kMissingKey, {call.name, "handler"}));
  }
  return **id;
}

// The service's own commands; false when `call` is none of them.
bool serve_builtin(WindowCore& window, CommandCall& call) {
  bool listen = call.name == kListen;
  if (!listen && call.name != kUnlisten) return false;
  auto event = command_arg(call, "event");
  if (!event) {
    call.responder.reject(event.error().text);
    return true;
  }
  auto id = handler_id(call);
  if (!id) {
    call.responder.reject(id.error().text);
    return true;
  }
  if (listen) {
    if (event->empty()) {
      call.responder.reject(std::string(kEventNameEmpty));
      return true;
    }
    window.event_handlers[*event].insert(*id);
    call.responder.respond(Json(*id));
  } else {
    auto it = window.event_handlers.find(*event);
    if (it != window.event_handlers.end()) {
      it->second.erase(*id);
      if (it->second.empty()) window.event_handlers.erase(it);
    }
    call.responder.respond(Json(nullptr));
  }
  return true;
}

void dispatch(WindowCore& window, CommandCall call) {
  if (serve_builtin(window, call)) return;
  AppCore& app = *window.app;
  bool handled = false;
  try {
    handled = app.handler && app.handler(call);
  } catch (const std::exception& e) {
    // A command body that throws answers its own call instead of taking the shell down.
    if (call.responder.can_answer()) call.responder.reject(e.what());
    return;
  }
  if (!handled && call.responder.can_answer()) {
    call.responder.reject(fill_text(kCommandNotFound, {call.name}));
  }
}

// Fills the call's arguments from the envelope and the strings beside it; the failure's
// description when they cannot be read.
std::optional<std::string> read_args(CallEnvelope& envelope, JSCValue* message, bool with_parts,
                                     CommandCall& call) {
  auto args = read_json(envelope.args_text);
  if (!args) return args.error().text;
  switch (envelope.kind) {
    case CallEnvelope::Kind::kBytes: {
      if (!args->is_string()) return std::string("not a byte string");
      auto bytes = bytes_from_latin1(args->get_ref<const std::string&>());
      if (!bytes) return bytes.error().text;
      call.bytes = std::move(*bytes);
      return std::nullopt;
    }
    case CallEnvelope::Kind::kJsonWithParts: {
      if (!args->is_object() || !with_parts) return std::string(kMissingParts);
      auto& object = args->get_ref<Json::object_t&>();
      for (size_t i = 0; i < envelope.part_keys.size(); ++i) {
        JsValueRef part(jsc_value_object_get_property_at_index(message, static_cast<guint>(i + 1)));
        JsText text(part.get());
        if (!text.ok()) return std::string(kMissingParts);
        object.insert_or_assign(std::move(envelope.part_keys[i]), Json(std::string(text.view())));
      }
      call.args = std::move(*args);
      return std::nullopt;
    }
    case CallEnvelope::Kind::kJson:
      call.args = std::move(*args);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

gboolean on_channel_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<WindowCore*>(data);
  // Every check up to the envelope drops the call unanswered when it fails: only the channel
  // script posts here, and it always writes the key, the view token, the top-frame flag and the
  // origin. The engine then settles the poster's promise with nothing, which it ignores.
  if (window->gone.load() || window->view == nullptr || window->view_token.empty()) return TRUE;
  bool with_parts = jsc_value_is_array(message);
  JsValueRef first(with_parts ? jsc_value_object_get_property_at_index(message, 0) : nullptr);
  JsText text(with_parts ? first.get() : message);
  if (!text.ok()) return TRUE;
  auto head = read_head(text.view());
  if (!head) return TRUE;
  AppCore& app = *window->app;
  if (!keys_equal(head->key, app.invoke_key) || !keys_equal(head->view, window->view_token) ||
      !head->top) {
    return TRUE;
  }
  const CommittedOrigin& committed = window->committed;
  if (committed.kind == CommittedOrigin::Kind::kNone || head->origin != committed.text) {
    return TRUE;
  }
  auto envelope = read_envelope(head->envelope);
  if (!envelope) return TRUE;

  CommandCall call{envelope->name,
                   Json(),
                   std::nullopt,
                   ShellWindow(window_of_view(window->view)),
                   ShellApp(window->app),
                   Responder(std::make_shared<ScriptReply>(
                       window->app, reply, jsc_value_get_context(message), envelope->id)),
                   CallingDocument{window->label, committed.address}};

  // An opaque origin (about:blank, data:, a sandboxed document) matches no grant.
  bool allowed =
      committed.kind != CommittedOrigin::Kind::kOpaque && app.definition.authorize &&
      app.definition.authorize(call.name, window->label, window->label, committed.origin);
  if (!allowed) {
    call.responder.reject(fill_text(kCommandNotAllowed, {call.name}));
    return TRUE;
  }

  if (auto failure = read_args(*envelope, message, with_parts, call)) {
    call.responder.reject(fill_text(kUnreadableArgs, {call.name, *failure}));
    return TRUE;
  }
  dispatch(*window, std::move(call));
  return TRUE;
}

void emit_now(AppCore& app, const std::string& event, const std::string& script) {
  std::vector<std::shared_ptr<WindowCore>> windows;
  {
    std::lock_guard lock(app.windows_mutex);
    for (const auto& [label, window] : app.windows) windows.push_back(window);
  }
  for (const auto& window : windows) {
    if (window->gone.load() || window->view == nullptr) continue;
    auto it = window->event_handlers.find(event);
    if (it == window->event_handlers.end() || it->second.empty()) continue;
    webkit_web_view_evaluate_javascript(window->view, script.data(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

}  // namespace webview_detail

void Responder::respond(const Json& value) {
  if (!reply_ || reply_->answered.exchange(true)) return;
  auto reply = std::move(reply_);
  reply->deliver_value(value);
}

void Responder::reject(std::string_view failure) {
  if (!reply_ || reply_->answered.exchange(true)) return;
  auto reply = std::move(reply_);
  reply->deliver_failure(failure);
}

void Responder::respond(Result<Json> result) {
  if (result) {
    respond(*result);
  } else {
    reject(result.error().text);
  }
}

bool Responder::can_answer() const {
  return reply_ && !reply_->answered.load();
}

Responder make_detached_responder(std::function<void(Result<Json>)> sink) {
  return Responder(std::make_shared<webview_detail::SinkReply>(std::move(sink)));
}

}  // namespace velka::platform
