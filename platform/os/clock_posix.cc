/*
 * Takes intervals from the steady clock and dates from CLOCK_REALTIME, which may jump when the
 * system time is set.
 */
#include <time.h>

#include <cerrno>
#include <thread>

#include "platform/os/clock.h"

namespace velka::platform {

MonotonicTime monotonic_now() {
  return std::chrono::steady_clock::now();
}

int64_t system_time_now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // At 1 s and 250 ns past 1970 this adds 10'000'002 ticks, the odd 50 ns being dropped.
  return kUnixEpochTicks + static_cast<int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

void sleep_for(std::chrono::nanoseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace velka::platform
