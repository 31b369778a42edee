#include "src/signin/signin_log.h"

#include <string>

#include "platform/os/file.h"
#include "src/signin/signin_texts.h"

namespace velka::signin {

void log_signin(std::string_view message) {
  std::string line(kLogPrefix);
  line += message;
  platform::write_stderr_line(line);
}

}  // namespace velka::signin
