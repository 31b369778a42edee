/*
 * Renders a digest as text by viewing its 32 bytes as characters for hex_lower.
 */
#include "platform/os/sha256.h"

#include "platform/os/text.h"

namespace velka::platform {

std::string Sha256::hex(const Digest& digest) {
  return hex_lower(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace velka::platform
