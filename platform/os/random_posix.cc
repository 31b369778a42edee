/*
 * Fills a string with random bytes from getrandom.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/os/random.h"

namespace velka::platform {

Result<std::string> random_bytes(size_t count) {
  std::string out(count, '\0');
  size_t filled = 0;
  while (filled < count) {
    const ssize_t n = ::getrandom(out.data() + filled, count - filled, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno);
    }
    // A call may deliver fewer bytes than asked for, so the next one continues after those already
    // filled.
    filled += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace velka::platform
