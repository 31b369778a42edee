// The baseline of the channel benchmark: a bare WebKitGTK program with one script message
// handler that replies, no layer of ours. It loads the benchmark page given as argument 1 and
// prints what the page measured (bench/channel/channel_bench.cc reads it).
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/channel/peak_rss.h"

static std::vector<long long> g_pings;

static long long now_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Tells the calls apart by shape: a bare string is the large argument, anything else is read as
// the array [name, args]. Returning TRUE tells WebKit that the reply is taken care of here.
static gboolean on_message(WebKitUserContentManager*, JSCValue* message,
                           WebKitScriptMessageReply* reply, gpointer) {
  JSCContext* context = jsc_value_get_context(message);
  JSCValue* answer;
  if (jsc_value_is_string(message)) {  // a large argument: take its text as a command would
    static bool first = true;
    // Memory is sampled once, on the first large call and before its text is copied out, to
    // separate the small calls' peak from the later one.
    if (first) velka::bench::print_peak_rss("small_phase_");
    first = false;
    char* text = jsc_value_to_string(message);
    // Base64 is ASCII, so the byte count equals the page's `chunk.length`: 786,432 / 3 * 4 =
    // 1,048,576. The page clears `large_ok` if they differ.
    answer = jsc_value_new_number(context, static_cast<double>(strlen(text)));
    g_free(text);
  } else {
    JSCValue* name = jsc_value_object_get_property_at_index(message, 0);
    char* text = jsc_value_to_string(name);
    if (strcmp(text, "ping") == 0) {
      g_pings.push_back(now_ns());
    } else if (strcmp(text, "loaded") == 0) {
      // The time is part of the text, so it does not matter that stdout may hold the line back
      // until the final flush.
      std::printf("loaded %lld\n", now_ns());
    } else if (strcmp(text, "done") == 0) {
      velka::bench::print_round_trip(g_pings);
      JSCValue* results = jsc_value_object_get_property_at_index(message, 1);
      char* json = jsc_value_to_json(results, 0);
      std::printf("results %s\n", json);
      // This sample covers the large calls too, as the page sends "done" after the last of them.
      velka::bench::print_peak_rss();
      // _Exit does not flush stdio buffers, so without this the lines written to the pipe would be
      // lost. The page's "done" call gets no answer.
      std::fflush(stdout);
      std::_Exit(0);
    }
    g_free(text);
    g_object_unref(name);
    answer = jsc_value_new_null(context);
  }
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gtk_init(&argc, &argv);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Connected before the handler is registered, so no message can arrive without a receiver. The
  // "raw" after the colons must match the registered name and the one the page uses.
  g_signal_connect(manager, "script-message-with-reply-received::raw", G_CALLBACK(on_message),
                   nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, "raw", nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  // The ephemeral context keeps no website data on disk, so one run leaves no cache for the next.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                            webkit_web_context_new_ephemeral(),
                                            "user-content-manager", manager, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
}
