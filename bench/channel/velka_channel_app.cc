// The channel benchmark's program on our window service: the same page and measurements as the
// bare baseline (raw_channel.cc), through run_app and the command channel.
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/channel/peak_rss.h"
#include "platform/os/json.h"
#include "platform/webview/command_arg.h"
#include "platform/webview/webview.h"

namespace {

long long now_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace velka::platform;
  if (argc < 2) return 2;
  std::string url = argv[1];
  // Static storage lets the handler below use it without a capture; it collects one arrival time
  // per ping.
  static std::vector<long long> pings;
  AppDefinition definition;
  definition.global_api_scripts = {global_api_script()};
  // Allows every command from every origin, since the page is the benchmark's own.
  definition.authorize = [](std::string_view, std::string_view, std::string_view,
                            const CallOrigin&) { return true; };
  // Answers the same four commands as the baseline. True means the call was handled; false is
  // returned for any other name, without answering it here.
  auto handler = [](CommandCall& call) {
    if (call.name == "ping") {
      pings.push_back(now_ns());
      call.responder.respond(Json(nullptr));
    } else if (call.name == "chunk") {
      static bool first = true;
      // Sampled at the same point as in the baseline, before the first large argument is fetched,
      // so the two small-phase figures can be compared.
      if (first) velka::bench::print_peak_rss("small_phase_");
      first = false;
      auto data = command_arg_view(call, "data");
      if (!data) {
        call.responder.reject(data.error().text);
      } else {
        // The size in bytes must equal the page's `chunk.length`, or the page reports `large_ok`
        // as false and the runner drops the run.
        call.responder.respond(Json(data->size()));
      }
    } else if (call.name == "loaded") {
      std::printf("loaded %lld\n", now_ns());
      call.responder.respond(Json(nullptr));
    } else if (call.name == "done") {
      std::printf("results %s\n", json_write(call.args).c_str());
      velka::bench::print_round_trip(pings);
      velka::bench::print_peak_rss();
      // Flushed before the exit is requested, so the printed figures do not depend on how the
      // process ends.
      std::fflush(stdout);
      call.app.exit_app(0);
      call.responder.respond(Json(nullptr));
    } else {
      return false;
    }
    return true;
  };
  // Holds its own copy of the address. A window that cannot be created is passed back as an error.
  auto setup = [url](ShellApp app) -> Result<void> {
    WindowOptions options;
    options.label = "main";
    options.url = WindowUrl::external(url);
    // The same size as the baseline's window, so that both draw an equal area.
    options.inner_size = {1280, 800};
    auto window = app.create_window(options);
    if (!window) return window.error();
    return {};
  };
  // Coming back from here counts as a failure: the error is printed to stderr, away from the
  // figures on stdout, and the exit code is 1.
  Error error = run_app(std::move(definition), handler, setup);
  std::fprintf(stderr, "run_app: %s\n", error.text.c_str());
  return 1;
}
