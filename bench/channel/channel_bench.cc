// Runs the bare WebKitGTK baseline and our window service side by side on the same page and
// prints, for each, the cold start to the first page's load, peak memory, the round trip of a
// small command and the rate of a command with a 1 MiB string argument, with our/baseline ratios.
// Needs a display (bench/channel/run.sh runs it under xvfb-run). Asserts nothing.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/channel/bench_page.h"
#include "platform/os/json.h"
#include "testing/webview/e2e_harness.h"

extern char** environ;

namespace {

// Reads the same clock the measured programs stamp their lines with. CLOCK_MONOTONIC is shared by
// all processes on the machine, which is what lets run_once subtract a time taken here from one
// printed by the child.
long long now_ns() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// One run's measurements, filled by run_once from the child's output. An early return leaves `ok`
// false, and main drops such a run, so the zero defaults do not enter a median through it.
struct Figures {
  double start_ms = 0;
  double rss_ui_mib = 0;
  double rss_total_mib = 0;
  double small_phase_ui_mib = 0;
  double small_phase_total_mib = 0;
  double small_us = 0;
  double large_per_s = 0;
  bool ok = false;
};

// Starts `program` on `url` with its stdout on a pipe, reads until the output ends, then parses
// the lines by their first word. The order of the lines does not matter, because each key fills
// its own field.
Figures run_once(const std::string& program, const std::string& url) {
  Figures figures;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return figures;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copy made on descriptor 1 does not inherit O_CLOEXEC, so the child keeps it as stdout
  // while both original pipe descriptors close at exec.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()),
                          nullptr};
  // Taken just before the spawn, so the cold start includes process creation and loading as well
  // as the engine's own start.
  long long spawned = now_ns();
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return figures;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its write end. While it stayed open, read could not report end of file
  // and the loop below would end only by the poll timeout.
  close(fds[1]);
  std::string output;
  char buffer[4096];
  pollfd p{fds[0], POLLIN, 0};
  // The 120 s limit applies to each wait, not to the whole run: any output starts it afresh. End
  // of file, a read error or a silent two minutes ends the loop.
  while (poll(&p, 1, 120000) > 0) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  kill(pid, SIGKILL);  // the web process may linger after the program's own exit
  int status = 0;
  // Reaps the child so that repeated rounds do not pile up zombies. The exit status is not used;
  // success is judged from the output alone.
  waitpid(pid, &status, 0);

  std::istringstream lines(output);
  std::string line;
  int seen = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "loaded") {
      long long at = 0;
      words >> at;
      // Both times are nanoseconds, so dividing by 1e6 gives milliseconds: a page that loads
      // 350,000,000 ns after the spawn gives 350.0.
      figures.start_ms = (at - spawned) / 1e6;
      ++seen;
    } else if (key == "rss_ui_kib") {
      words >> figures.rss_ui_mib;
      // The programs print KiB and the table shows MiB, so 204800 becomes 200.
      figures.rss_ui_mib /= 1024;
      ++seen;
    } else if (key == "rss_total_kib") {
      words >> figures.rss_total_mib;
      figures.rss_total_mib /= 1024;
    } else if (key == "small_phase_rss_ui_kib") {
      words >> figures.small_phase_ui_mib;
      figures.small_phase_ui_mib /= 1024;
    } else if (key == "small_phase_rss_total_kib") {
      words >> figures.small_phase_total_mib;
      figures.small_phase_total_mib /= 1024;
    } else if (key == "small_median_us") {
      words >> figures.small_us;
      ++seen;
    } else if (key == "results") {
      // Skips the 8 characters of "results " and parses the rest. With exceptions turned off,
      // malformed JSON gives a discarded value, which is not an object, so the run merely stays
      // incomplete.
      auto results = velka::platform::Json::parse(line.substr(8), nullptr, false);
      if (results.is_object()) {
        figures.large_per_s = results.value("large_per_s", 0.0);
        if (results.value("large_ok", false)) ++seen;
      }
    }
  }
  // The four marks are the load time, the UI process's memory, the small command's median and a
  // result whose `large_ok` is true. The total and small-phase memory lines are read but not
  // required.
  figures.ok = seen == 4;
  if (!figures.ok) std::fprintf(stderr, "%s gave:\n%s\n", program.c_str(), output.c_str());
  return figures;
}

// Takes its own copy to sort. For an even count it returns the upper of the two middle values: 1,
// 2, 3, 4 gives 3.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0 rounds; the summary is then printed with zeros.
  int rounds = argc > 1 ? std::atoi(argv[1]) : 7;
  velka::platform::e2e::Mailbox mailbox;
  velka::platform::e2e::TestHttpServer server(mailbox);
  server.add_page("/bench.html", velka::bench::kBenchPage);
  std::string url = server.url("127.0.0.1", "/bench.html");

  const std::vector<std::pair<std::string, std::string>> programs = {
      {"baseline", VELKA_RAW_CHANNEL_PATH}, {"velka", VELKA_CHANNEL_APP_PATH}};
  std::map<std::string, std::vector<Figures>> runs;
  std::printf("%-9s %5s %10s %10s %12s %12s %14s\n", "program", "run", "start ms", "ui MiB",
              "total MiB", "small us", "1MiB calls/s");
  for (int round = 0; round < rounds; ++round) {
    // Alternate the order so that neither always starts with warm caches.
    for (int k = 0; k < 2; ++k) {
      // Round 0 runs baseline then velka, round 1 velka then baseline, and so on.
      const auto& [name, path] = programs[(round + k) % 2];
      Figures f = run_once(path, url);
      // An incomplete run is left out and not repeated, so the two programs can end with different
      // numbers of runs. The line above the summary table prints both counts.
      if (!f.ok) continue;
      runs[name].push_back(f);
      std::printf("%-9s %5d %10.1f %10.1f %12.1f %12.1f %14.1f\n", name.c_str(), round, f.start_ms,
                  f.rss_ui_mib, f.rss_total_mib, f.small_us, f.large_per_s);
    }
  }

  // A program with no complete run gets an empty list from the map's operator[], and so a median
  // of 0.
  auto summary = [&](const std::string& name, auto field) {
    std::vector<double> values;
    for (const auto& f : runs[name]) values.push_back(field(f));
    return median(values);
  };
  // Pairs each printed label with a function that picks its figure. The goal is only text shown
  // beside the ratio; nothing compares the two. The lambdas capture nothing, which is what lets
  // them convert to plain function pointers.
  struct Row {
    const char* label;
    double (*field)(const Figures&);
    const char* goal;
  } rows[] = {
      {"cold start to load (ms)", [](const Figures& f) { return f.start_ms; }, "<= 1.05"},
      {"peak RSS, UI process (MiB)", [](const Figures& f) { return f.rss_ui_mib; }, "<= 1.05"},
      {"peak RSS, all processes (MiB)", [](const Figures& f) { return f.rss_total_mib; },
       "<= 1.05"},
      {"  before the 1 MiB calls, UI", [](const Figures& f) { return f.small_phase_ui_mib; }, ""},
      {"  before the 1 MiB calls, all", [](const Figures& f) { return f.small_phase_total_mib; },
       ""},
      {"small command round trip (us)", [](const Figures& f) { return f.small_us; }, "<= 1.1"},
      {"1 MiB string argument (calls/s)", [](const Figures& f) { return f.large_per_s; }, ">= 0.9"},
  };
  std::printf("\nmedians of %zu baseline and %zu velka runs\n", runs["baseline"].size(),
              runs["velka"].size());
  std::printf("%-34s %12s %12s %8s %8s\n", "figure", "baseline", "velka", "ratio", "goal");
  for (const auto& row : rows) {
    double base = summary("baseline", row.field);
    double ours = summary("velka", row.field);
    // The ratio is ours over baseline, so lower is better for times and memory and higher is
    // better for calls per second. A baseline of 0 prints 0 and avoids a division by zero.
    std::printf("%-34s %12.2f %12.2f %8.3f %8s\n", row.label, base, ours,
                base > 0 ? ours / base : 0.0, row.goal);
  }
  return 0;
}
