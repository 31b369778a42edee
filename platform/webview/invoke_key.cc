/*
 * Draws random bytes, writes them as printable base-85 text and compares two such texts; a failure
 * of the random source is passed on, so no key is made without it.
 */
#include "platform/webview/invoke_key.h"

#include <cstdint>

#include "platform/os/random.h"

namespace velka::platform::webview_detail {
namespace {
constexpr char kZ85[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
}

// Four bytes form a big-endian number written as five digits, which suffice because 85^5 exceeds
// 2^32. Digits are filled from the last to the first, and leftover bytes are dropped.
std::string z85_encode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 4 * 5);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t value = 0;
    for (size_t j = 0; j < 4; ++j) value = value * 256 + static_cast<unsigned char>(bytes[i + j]);
    char group[5];
    for (int j = 4; j >= 0; --j) {
      group[j] = kZ85[value % 85];
      value /= 85;
    }
    out.append(group, 5);
  }
  return out;
}

Result<std::string> make_invoke_key() {
  auto bytes = random_bytes(kInvokeKeyBytes);
  if (!bytes) return bytes.error();
  return z85_encode(*bytes);
}

// Differences are gathered with OR over the full length; only unequal lengths return early.
bool keys_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
  }
  return diff == 0;
}

}  // namespace velka::platform::webview_detail
