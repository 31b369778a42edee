/*
 * Validates, repairs, encodes and trims UTF-8, and writes bytes as hexadecimal. Validation, repair
 * and trimming share one strict decoder, decode_one; trimming from the right first steps back to
 * the start of a sequence through decode_last. No state is kept between calls.
 */
#include "platform/os/text.h"

#include <cstdint>

namespace velka::platform {
namespace {

// Decodes one UTF-8 sequence at `i`. Returns its length, or 0 for an invalid sequence, in which
// case `invalid_length` is the length of the maximal invalid subpart (at least 1).
size_t decode_one(std::string_view s, size_t i, char32_t& out, size_t& invalid_length) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  // Holds for a bad first byte too, so a caller that skips `invalid_length` bytes moves forward.
  invalid_length = 1;
  if (b0 < 0x80) {
    out = b0;
    return 1;
  }
  size_t need;
  // The range allowed for the next continuation byte. Narrowing it after E0 and F0 rejects
  // overlong forms, after ED the surrogates (ED A0 80), and after F4 code points above U+10FFFF
  // (F4 90 80 80).
  uint8_t lo = 0x80, hi = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    out = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    out = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    out = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return 0;
    const uint8_t b = byte(i + k);
    if (b < lo || b > hi) return 0;
    // Only the first continuation byte has a narrowed range; later ones take the full 80 to BF.
    lo = 0x80;
    hi = 0xBF;
    // Each byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    out = (out << 6) | (b & 0x3F);
    // Counts the bytes accepted so far. In E2 82 78 the third byte fails with the length at 2, so
    // 78 is decoded afresh as "x".
    invalid_length = k + 1;
  }
  return need + 1;
}

// The code point that ends just before `end`, and where it starts; `text` is valid UTF-8.
char32_t decode_last(std::string_view text, size_t end, size_t& start) {
  // `end` must be above 0. The loop then walks back over continuation bytes, those of the form
  // 10xxxxxx, to the lead byte.
  start = end - 1;
  while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) --start;
  char32_t c;
  size_t invalid;
  decode_one(text, start, c, invalid);
  return c;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    char32_t c;
    size_t invalid;
    const size_t n = decode_one(bytes, i, c, invalid);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  // Only a first guess: an invalid byte grows to the three bytes of U+FFFD.
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t c;
    size_t invalid;
    const size_t n = decode_one(bytes, i, c, invalid);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      i += invalid;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    // U+06A9 shows the split: the upper bits 0x1A give DA, the lower six, 0x29, give A9.
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool is_unicode_white_space(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2000:
    case 0x2001:
    case 0x2002:
    case 0x2003:
    case 0x2004:
    case 0x2005:
    case 0x2006:
    case 0x2007:
    case 0x2008:
    case 0x2009:
    case 0x200A:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return false;
  }
}

std::string_view trim_unicode_white_space(std::string_view text) {
  size_t begin = 0;
  while (begin < text.size()) {
    char32_t c;
    size_t invalid;
    const size_t n = decode_one(text, begin, c, invalid);
    if (n == 0 || !is_unicode_white_space(c)) break;
    begin += n;
  }
  size_t end = text.size();
  // `begin` lies on a sequence boundary, so stepping back can't pass it. Text that is all white
  // space has `begin` at its end already and yields an empty view. The result points into the
  // caller's bytes.
  while (end > begin) {
    size_t start;
    const char32_t c = decode_last(text, end, start);
    if (!is_unicode_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string hex_lower(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xAB would be negative and its shift a negative index;
    // unsigned, it gives 10 and 11, "ab".
    const auto byte = static_cast<unsigned char>(c);
    text.push_back(kDigits[byte >> 4]);
    text.push_back(kDigits[byte & 15]);
  }
  return text;
}

}  // namespace velka::platform
