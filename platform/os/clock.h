// Clocks and sleeping.
#pragma once

#include <chrono>
#include <cstdint>

namespace velka::platform {

using MonotonicTime = std::chrono::steady_clock::time_point;

MonotonicTime monotonic_now();
// The wall clock in 100-ns ticks since 1601-01-01 UTC (GetSystemTimePreciseAsFileTime's scale).
int64_t system_time_now();
// Converts 100-ns ticks since 1601 to milliseconds since the Unix epoch.
constexpr int64_t kUnixEpochTicks = 116444736000000000LL;
void sleep_for(std::chrono::nanoseconds duration);

}  // namespace velka::platform
