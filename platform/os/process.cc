// What ending the process means alike on every system.
#include "platform/os/process.h"

#include <cstdio>
#include <cstdlib>

#include "platform/os/file.h"

namespace velka::platform {

void exit_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

void fatal_error(std::string_view message) {
  write_stderr_line(message);
  std::abort();
}

}  // namespace velka::platform
