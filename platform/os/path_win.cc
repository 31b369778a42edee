/*
 * Turns wide paths into UTF-8 and builds the full paths of system programs, all through path_text,
 * so each result is empty when the conversion fails.
 */
#include "platform/os/path.h"

#include <exception>

#include "platform/os/wide.h"
#include "platform/os/win_system.h"

namespace velka::platform {

std::string path_text(const std::filesystem::path& path) {
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {  // a lone surrogate has no UTF-8 form
    return {};
  }
}

std::string path_argument(const std::filesystem::path& path) {
  return path_text(path);
}

std::string system_program(std::string_view name) {
  // "cmd" becomes cmd.exe inside system_directory().
  return path_text(system_directory() / to_wide(std::string(name) + ".exe"));
}

}  // namespace velka::platform
