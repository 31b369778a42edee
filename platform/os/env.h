// Process environment and command line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/result.h"

namespace velka::platform {

// An environment variable as the system holds it. A value that is not valid Unicode is told
// apart from an unset one: callers that need text treat it as absent, callers that need an
// operating-system string (a path) may still use its bytes.
struct EnvVar {
  enum class Kind { kUnset, kText, kNotUnicode };
  Kind kind = Kind::kUnset;
  std::string value;  // UTF-8 text for `text`; the raw bytes for `not_unicode`

  bool is_set() const { return kind != Kind::kUnset; }
  bool is_text() const { return kind == Kind::kText; }
  // The value as an operating-system path string (raw bytes on POSIX).
  std::filesystem::path os_path() const;
};

// Every argument, argument 0 (the program) included, as UTF-8 text. Bytes that are not valid
// UTF-8 are replaced by U+FFFD, so such an argument never equals an ASCII switch or URL.
std::vector<std::string> command_line_args();

EnvVar get_env_var(std::string_view name);
Result<void> set_env_var(std::string_view name, std::string_view value);
Result<void> unset_env_var(std::string_view name);

Result<std::filesystem::path> executable_path();
// TMPDIR when set and not empty, else /tmp (GetTempPathW on Windows).
std::filesystem::path temp_directory();

}  // namespace velka::platform
