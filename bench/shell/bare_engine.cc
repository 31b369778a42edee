// The floor of the shell benchmark: a bare WebKitGTK program with a user script at document start
// and one script message handler with reply, no layer of ours. It opens the address given as
// argument 1 in a maximized window and answers the calls the benchmark page makes, with the same
// values and failure texts as the shell: `velka_app_ready` answers null, `velka_update_begin`
// opens a download file, `velka_update_chunk` decodes its Base64 text into it and answers the
// bytes so far, and any other name is refused. bench/shell/shell_bench.py runs it.
#include <fcntl.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

constexpr char kUserScript[] =
    "window.__BARE_INVOKE__ = function (name, args) {"
    "  return window.webkit.messageHandlers.bare.postMessage([name, args]);"
    "};";

int g_download = -1;
unsigned long long g_received = 0;

std::string string_property(JSCValue* object, const char* name) {
  std::string text;
  if (!jsc_value_is_object(object)) return text;
  JSCValue* value = jsc_value_object_get_property(object, name);
  if (jsc_value_is_string(value)) {
    char* bytes = jsc_value_to_string(value);
    text = bytes;
    g_free(bytes);
  }
  g_object_unref(value);
  return text;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer) {
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* name_value = jsc_value_object_get_property_at_index(message, 0);
  JSCValue* args = jsc_value_object_get_property_at_index(message, 1);
  char* name = jsc_value_to_string(name_value);
  JSCValue* answer = nullptr;
  std::string failure;
  if (strcmp(name, "velka_app_ready") == 0) {
    answer = jsc_value_new_null(context);
  } else if (strcmp(name, "velka_update_begin") == 0) {
    std::string path = std::string(g_get_tmp_dir()) + "/" + string_property(args, "filename");
    if (g_download >= 0) close(g_download);
    g_download = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    g_received = 0;
    if (g_download < 0) {
      failure = "cannot open the download file";
    } else {
      answer = jsc_value_new_string(context, path.c_str());
    }
  } else if (strcmp(name, "velka_update_chunk") == 0) {
    std::string data = string_property(args, "data");
    gsize size = 0;
    guchar* bytes = g_base64_decode(data.c_str(), &size);
    if (g_download < 0 || write(g_download, bytes, size) != static_cast<ssize_t>(size)) {
      failure = "no download in progress";
    } else {
      g_received += size;
      answer = jsc_value_new_number(context, static_cast<double>(g_received));
    }
    g_free(bytes);
  } else {
    failure = std::string("Command ") + name + " not allowed by ACL";
  }
  if (answer) {
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
  } else {
    webkit_script_message_reply_return_error_message(reply, failure.c_str());
  }
  g_free(name);
  g_object_unref(args);
  g_object_unref(name_value);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gtk_init(&argc, &argv);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* script =
      webkit_user_script_new(kUserScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(manager, "script-message-with-reply-received::bare", G_CALLBACK(on_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bare", nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare engine");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  gtk_window_maximize(GTK_WINDOW(window));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
