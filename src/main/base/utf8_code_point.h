// Stepping through text already known to be well-formed UTF-8, one code point at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace velka::shell {

// Decodes the code point that starts at `i` and moves `i` past it. `s` must be well-formed UTF-8
// (validated or mended by the caller): the lead byte alone says how many bytes follow.
inline char32_t next_code_point(std::string_view s, size_t& i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = b(i);
  if (lead < 0x80) return s[i++];
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t c = lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) c = (c << 6) | (b(i + k) & 0x3F);
  i += static_cast<size_t>(extra) + 1;
  return c;
}

}  // namespace velka::shell
