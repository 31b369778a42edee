/*
 * Fills a string with random bytes from the system's preferred generator.
 */
#include <windows.h>

#include <bcrypt.h>

#include "platform/os/random.h"

namespace velka::platform {

Result<std::string> random_bytes(size_t count) {
  std::string out(count, '\0');
  const NTSTATUS status =
      BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(count),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  // Negative NTSTATUS values are warnings or errors; the value is kept as the error's number.
  if (status < 0) return Error{"the system's random source failed", static_cast<int>(status)};
  return out;
}

}  // namespace velka::platform
