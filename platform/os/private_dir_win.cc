/*
 * Makes a fresh, randomly named folder under a given parent; the step that marks a file executable
 * has nothing to do here and succeeds.
 */
#include <string>
#include <system_error>

#include "platform/os/file.h"
#include "platform/os/private_dir.h"
#include "platform/os/random.h"
#include "platform/os/text.h"

namespace velka::platform {

Result<std::filesystem::path> make_private_temp_directory(const std::filesystem::path& parent,
                                                          std::string_view prefix) {
  auto random = random_bytes(8);
  if (!random) return random.error();
  std::filesystem::path path = parent / (std::string(prefix) + hex_lower(*random));
  std::error_code ec;
  // An existing folder makes create_directory return false with `ec` clear, so that case needs a
  // text of its own.
  if (!std::filesystem::create_directory(path, ec) || ec) {
    return Error::message(ec ? ec.message() : "work folder already exists");
  }
  return path;
}

Result<void> make_owner_executable(const std::filesystem::path&) {
  return {};
}

}  // namespace velka::platform
