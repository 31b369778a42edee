/*
 * Measures memory by reading every process's status from /proc into a map, then adding up those
 * whose chain of parents leads to the calling process. It also turns a list of call arrival times
 * into a median gap. Both results go to stdout as "key value" lines, which the benchmark runner
 * picks out by key.
 */
#include "bench/channel/peak_rss.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace velka::bench {
namespace {

struct ProcInfo {
  long parent = 0;
  long peak_kib = 0;
};

// A process that ends before its status is read yields zeros and so adds nothing.
ProcInfo read_status(const std::string& pid) {
  ProcInfo info;
  std::ifstream status("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // strtol skips the blanks after the label and stops before the "kB" unit.
    if (line.rfind("PPid:", 0) == 0) info.parent = std::strtol(line.c_str() + 5, nullptr, 10);
    if (line.rfind("VmHWM:", 0) == 0) info.peak_kib = std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return info;
}

}  // namespace

void print_peak_rss(const char* prefix) {
  std::map<long, ProcInfo> all;
  if (DIR* proc = opendir("/proc")) {
    while (dirent* entry = readdir(proc)) {
      char* end = nullptr;
      long pid = std::strtol(entry->d_name, &end, 10);
      // Accepts only names that are numbers to the last character, which passes over entries such
      // as "self" and "meminfo".
      if (pid > 0 && *end == '\0') all[pid] = read_status(entry->d_name);
    }
    closedir(proc);
  }
  long self = getpid();
  long ui = all.count(self) ? all[self].peak_kib : 0;
  long total = 0;
  for (const auto& [pid, info] : all) {
    // Descendants: walk up the parent chain to this process.
    for (long p = pid; p > 1 && all.count(p); p = all[p].parent) {
      if (p == self) {
        total += info.peak_kib;
        break;
      }
    }
  }
  std::printf("%srss_ui_kib %ld\n%srss_total_kib %ld\n", prefix, ui, prefix, total);
}

void print_round_trip(const std::vector<long long>& arrivals) {
  std::vector<long long> gaps;
  // The first gap is between calls 200 and 201, counted from 0, so both ends lie after the
  // warm-up. The page's 2200 pings give 1999 gaps.
  for (size_t i = 201; i < arrivals.size(); ++i) gaps.push_back(arrivals[i] - arrivals[i - 1]);
  // With 201 arrivals or fewer no line is printed, and the runner then treats the run as
  // incomplete.
  if (gaps.empty()) return;
  std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
  std::printf("small_median_us %.2f\n", gaps[gaps.size() / 2] / 1000.0);
}

}  // namespace velka::bench
