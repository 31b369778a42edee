#include "platform/os/sha256.h"

namespace velka::platform {

std::string Sha256::hex(const Digest& digest) {
  std::string text;
  text.reserve(64);
  for (uint8_t byte : digest) {
    text.push_back("0123456789abcdef"[byte >> 4]);
    text.push_back("0123456789abcdef"[byte & 15]);
  }
  return text;
}

}  // namespace velka::platform
