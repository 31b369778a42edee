// The Base64 chunk rules read one byte at a time, as plainly as they are stated: the unit test and
// the fuzz target hold the decoder's fast paths against this one reading.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velka::updater::testing {

inline std::optional<std::string> reference_decode(std::string_view data) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : data) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
      continue;
    else if (c == '=')
      break;
    else
      return std::nullopt;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>(bits >> count));
      bits &= (1u << count) - 1;
    }
  }
  return out;
}

}  // namespace velka::updater::testing
