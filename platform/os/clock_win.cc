/*
 * Takes intervals from the steady clock and dates from FILETIME, which already counts from 1601
 * and needs no offset.
 */
#include <windows.h>

#include <thread>

#include "platform/os/clock.h"

namespace velka::platform {

MonotonicTime monotonic_now() {
  return std::chrono::steady_clock::now();
}

int64_t system_time_now() {
  FILETIME ft;
  GetSystemTimePreciseAsFileTime(&ft);
  // Widened first, since a 32-bit value cannot be shifted by 32.
  return static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

void sleep_for(std::chrono::nanoseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace velka::platform
