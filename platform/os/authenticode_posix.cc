/*
 * Answers kUnsupported without touching the file; status stays 0, so the verdict alone tells.
 */
#include "platform/os/authenticode.h"

namespace velka::platform {

bool authenticode_supported() {
  return false;
}

AuthenticodeCheck check_authenticode(const std::filesystem::path&) {
  AuthenticodeCheck check;
  check.verdict = AuthenticodeVerdict::kUnsupported;
  return check;
}

}  // namespace velka::platform
