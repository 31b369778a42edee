/* e2e_probe_webkit URL [SECONDS [SCRIPT]]
 *
 * Loads URL in a WebKitWebView inside a window on $DISPLAY and prints the outcome:
 *   load-finished URI              exit 0; then "script: VALUE" when SCRIPT (a JavaScript
 *                                  expression) was given, evaluated in the loaded page
 *   load-failed URI: MESSAGE       exit 1
 *   load-failed-tls URI: FLAGS     exit 2 (FLAGS: the GTlsCertificateFlags bits)
 *   timeout                        exit 3 (after SECONDS, 30 by default)
 * The harness self-test uses it to prove that WebKitGTK (glib-networking, GnuTLS) trusts the
 * sandbox's CA and refuses an untrusted certificate, with no shell code involved. */
#include <stdio.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

static int exit_code = 3;
static gboolean settled = FALSE;
static const char* script = NULL;

static void finish(int code) {
  exit_code = code;
  fflush(stdout);
  gtk_main_quit();
}

/* The first outcome wins: later signals of the same load are ignored. */
static gboolean settle(void) {
  if (settled) return FALSE;
  settled = TRUE;
  return TRUE;
}

static void on_script_done(GObject* view, GAsyncResult* result, gpointer data) {
  (void)data;
  GError* error = NULL;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    char* text = jsc_value_to_string(value);
    printf("script: %s\n", text);
    g_free(text);
    g_object_unref(value);
  } else {
    printf("script-failed: %s\n", error->message);
    g_error_free(error);
  }
  finish(0);
}

static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  if (event != WEBKIT_LOAD_FINISHED || !settle()) return;
  printf("load-finished %s\n", webkit_web_view_get_uri(view));
  if (script)
    webkit_web_view_evaluate_javascript(view, script, -1, NULL, NULL, NULL, on_script_done, NULL);
  else
    finish(0);
}

static gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent event, const char* uri,
                               GError* error, gpointer data) {
  (void)view, (void)event, (void)data;
  if (settle()) {
    printf("load-failed %s: %s\n", uri, error->message);
    finish(1);
  }
  return TRUE;
}

static gboolean on_tls_failed(WebKitWebView* view, const char* uri, GTlsCertificate* cert,
                              GTlsCertificateFlags errors, gpointer data) {
  (void)view, (void)cert, (void)data;
  if (settle()) {
    printf("load-failed-tls %s: %u\n", uri, (unsigned)errors);
    finish(2);
  }
  return TRUE;
}

static gboolean on_timeout(gpointer data) {
  (void)data;
  printf("timeout\n");
  finish(3);
  return G_SOURCE_REMOVE;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s URL [SECONDS [SCRIPT]]\n", argv[0]);
    return 64;
  }
  int seconds = argc > 2 ? atoi(argv[2]) : 30;
  script = argc > 3 ? argv[3] : NULL;
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  gtk_window_set_title(GTK_WINDOW(window), "e2e_probe_webkit");
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), NULL);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_failed), NULL);
  g_timeout_add_seconds(seconds > 0 ? (guint)seconds : 30, on_timeout, NULL);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return exit_code;
}
