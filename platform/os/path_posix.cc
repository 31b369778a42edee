/*
 * Turns paths into text checked as UTF-8, or into arguments whose bytes pass unchecked.
 */
#include "platform/os/path.h"

#include "platform/os/text.h"

namespace velka::platform {

std::string path_text(const std::filesystem::path& path) {
  std::string text = path.string();
  // A name holding the byte 0xFF gives the same empty string as an empty path.
  return is_valid_utf8(text) ? text : std::string();
}

std::string path_argument(const std::filesystem::path& path) {
  return path.string();
}

std::string system_program(std::string_view name) {
  return std::string(name);
}

}  // namespace velka::platform
