// What both benchmark programs print the same way: peak resident memory of the process and of
// the processes it started (the engine's web and network processes), and the round trip of the
// small command, taken from the arrival times of consecutive calls.
#pragma once

#include <vector>

namespace velka::bench {

// Prints "<prefix>rss_ui_kib N" (this process) and "<prefix>rss_total_kib N" (with its
// descendants).
void print_peak_rss(const char* prefix = "");
// `arrivals` are CLOCK_MONOTONIC nanoseconds of sequential calls, the first 200 a warm-up;
// prints "small_median_us X": the median gap, one whole round trip each.
void print_round_trip(const std::vector<long long>& arrivals);

}  // namespace velka::bench
