/*
 * Works out where the shared record directory is and checks that it may be used. record_dir only
 * composes a path from the environment; prepare_record_dir must succeed before anything is written
 * there, and record_dir_is_private judges without creating.
 */
#include "shared-signin/src/record_dir.h"

#include <cstdio>

#include "platform/os/env.h"
#include "platform/os/file.h"

namespace velka::signin {

uint32_t home_hash(std::string_view bytes) {
  uint32_t h = 0x84222325u;
  for (unsigned char b : bytes) {
    // Each step needs only the low 32 bits: the byte touches the lowest eight, and unsigned
    // multiplication wraps modulo 2^32. Empty input leaves the start value, giving
    // velka-signin-84222325.
    h = (h ^ b) * 0x1B3u;
  }
  return h;
}

std::string record_dir_name(uint32_t hash) {
  // Eight digits and the ending NUL.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
  return std::string("velka-signin-") + hex;
}

std::filesystem::path record_dir() {
  const platform::EnvVar explicit_dir = platform::get_env_var("VELKA_SIGNIN_DIR");
  if (explicit_dir.is_set() && !explicit_dir.value.empty()) return explicit_dir.os_path();

  const platform::EnvVar runtime_dir = platform::get_env_var("XDG_RUNTIME_DIR");
  const std::filesystem::path base = runtime_dir.is_set() && !runtime_dir.value.empty()
                                         ? runtime_dir.os_path()
                                         : platform::temp_directory();

  // A HOME that is not Unicode text hashes like an unset one.
  const platform::EnvVar home = platform::get_env_var("HOME");
  const std::string_view home_bytes = home.is_text() ? std::string_view(home.value) : "";
  return base / record_dir_name(home_hash(home_bytes));
}

platform::Result<void> prepare_record_dir(const std::filesystem::path& dir) {
  auto claimed = platform::create_private_directory(dir);
  if (!claimed) return claimed.error();
  // A call that worked may still report a directory that is not private, so both results are
  // checked.
  if (claimed.value() != platform::DirectoryClaim::kPrivate) {
    return platform::Error::message(kRecordDirNotPrivateText);
  }
  return {};
}

bool record_dir_is_private(const std::filesystem::path& dir) {
  auto claimed = platform::claim_private_directory(dir);
  return claimed && claimed.value() == platform::DirectoryClaim::kPrivate;
}

}  // namespace velka::signin
