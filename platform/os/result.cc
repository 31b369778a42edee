#include "platform/os/result.h"

#include <cerrno>
#include <cstring>

namespace velka::platform {

#ifndef _WIN32
Error Error::from_errno(int err) {
  char buffer[256];
  // The GNU strerror_r may return a static string rather than fill the buffer.
  const char* text = strerror_r(err, buffer, sizeof buffer);
  return Error{std::string(text) + " (os error " + std::to_string(err) + ")", err};
}

bool Error::already_exists() const { return code == EEXIST; }
bool Error::not_found() const { return code == ENOENT; }
#endif

}  // namespace velka::platform
