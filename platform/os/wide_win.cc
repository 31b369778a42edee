/*
 * Converts between UTF-8 and UTF-16, where a code point above U+FFFF takes two units, a high and a
 * low surrogate. Both conversions replace invalid input and go on; is_valid_utf16 lets a caller
 * detect it instead.
 */
#include "platform/os/wide.h"

#include "platform/os/text.h"

namespace velka::platform {

std::wstring to_wide(std::string_view utf8) {
  // Repairing first means the loop needs no checks: the lead byte alone gives the length, and the
  // continuation bytes are there.
  const std::string text = utf8_lossy(utf8);
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b0 = static_cast<unsigned char>(text[i]);
    char32_t c;
    size_t n;
    if (b0 < 0x80) {
      c = b0;
      n = 1;
    } else if (b0 < 0xE0) {
      c = b0 & 0x1F;
      n = 2;
    } else if (b0 < 0xF0) {
      c = b0 & 0x0F;
      n = 3;
    } else {
      c = b0 & 0x07;
      n = 4;
    }
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += n;
    if (c >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper bits 0x3D give D83D, the lower ten, 0x200, give DE00.
      c -= 0x10000;
      out += static_cast<wchar_t>(0xD800 + (c >> 10));
      out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<wchar_t>(c);
    }
  }
  return out;
}

std::string from_wide(std::wstring_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t c = static_cast<char16_t>(utf16[i]);
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() &&
        static_cast<char16_t>(utf16[i + 1]) >= 0xDC00 &&
        static_cast<char16_t>(utf16[i + 1]) <= 0xDFFF) {
      // The reverse: D83D DE00 gives 0x10000 + 0xF400 + 0x200, U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char16_t>(utf16[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

bool is_valid_utf16(std::wstring_view utf16) {
  for (size_t i = 0; i < utf16.size(); ++i) {
    const char16_t c = static_cast<char16_t>(utf16[i]);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= utf16.size()) return false;
      const char16_t d = static_cast<char16_t>(utf16[i + 1]);
      if (d < 0xDC00 || d > 0xDFFF) return false;
      // Skips the low half, which the next round would otherwise reject as a lone surrogate.
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
  }
  return true;
}

}  // namespace velka::platform
