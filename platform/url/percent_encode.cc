/*
 * Escapes and unescapes bytes for URL components. The set rules are evaluated at compile time into
 * a table holding one membership mask per byte value; the membership test and the encoder both
 * read that table, while decoding needs only the hex digits. No state changes after compilation,
 * so calls are independent of one another.
 */
#include "platform/url/percent_encode.h"

#include <array>
#include <cstdint>

namespace velka::platform {
namespace {

constexpr uint8_t bit(PercentEncodeSet set) {
  // The eight sets fill a uint8_t exactly, kFormUrlencoded taking bit 7; a ninth would need a
  // wider table element.
  return uint8_t{1} << static_cast<int>(set);
}

constexpr bool has(std::string_view chars, unsigned char c) {
  return chars.find(static_cast<char>(c)) != std::string_view::npos;
}

constexpr bool in_set(PercentEncodeSet set, unsigned char c) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case PercentEncodeSet::kC0Control:
      return false;
    case PercentEncodeSet::kFragment:
      return has(" \"<>`", c);
    case PercentEncodeSet::kQuery:
      return has(" \"#<>", c);
    case PercentEncodeSet::kSpecialQuery:
      return in_set(PercentEncodeSet::kQuery, c) || c == '\'';
    case PercentEncodeSet::kPath:
      return in_set(PercentEncodeSet::kQuery, c) || has("?^`{}", c);
    case PercentEncodeSet::kUserinfo:
      return in_set(PercentEncodeSet::kPath, c) || has("/:;=@[\\]|", c);
    case PercentEncodeSet::kComponent:
      return in_set(PercentEncodeSet::kUserinfo, c) || has("$%&+,", c);
    case PercentEncodeSet::kFormUrlencoded:
      return in_set(PercentEncodeSet::kComponent, c) || has("!'()~", c);
  }
  return true;
}

// One bit per set for every byte value, so that encoding costs one lookup per byte.
constexpr std::array<uint8_t, 256> build_table() {
  std::array<uint8_t, 256> table{};
  // The bound relies on kFormUrlencoded staying the last enumerator; a set added after it would
  // get no bits.
  for (int set = 0; set <= static_cast<int>(PercentEncodeSet::kFormUrlencoded); ++set) {
    for (int c = 0; c < 256; ++c) {
      if (in_set(static_cast<PercentEncodeSet>(set), static_cast<unsigned char>(c))) {
        table[c] |= bit(static_cast<PercentEncodeSet>(set));
      }
    }
  }
  return table;
}

constexpr std::array<uint8_t, 256> kTable = build_table();

constexpr char kHexUpper[] = "0123456789ABCDEF";

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool in_percent_encode_set(PercentEncodeSet set, unsigned char byte) {
  return (kTable[byte] & bit(set)) != 0;
}

// Bytes outside the set are copied in runs. "%" belongs only to the component and form sets, so
// with kPath "a%20 b" becomes "a%20%20b", keeping the existing escape. `bytes` must not view
// `out`, whose buffer may move while it grows.
void percent_encode_append(std::string& out, std::string_view bytes, PercentEncodeSet set,
                           bool space_as_plus) {
  const uint8_t mask = bit(set);
  size_t run_start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((kTable[b] & mask) == 0) continue;
    out.append(bytes.substr(run_start, i - run_start));
    run_start = i + 1;
    // Reached only when the set contains the space, so kC0Control leaves it as a space even with
    // this flag.
    if (space_as_plus && b == ' ') {
      out.push_back('+');
      continue;
    }
    out.push_back('%');
    out.push_back(kHexUpper[b >> 4]);
    out.push_back(kHexUpper[b & 0xF]);
  }
  out.append(bytes.substr(run_start));
}

// One pass, with output never rescanned: "%2541" gives "%41", not "A".
std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '%' && i + 2 < bytes.size()) {
      const int hi = hex_value(static_cast<unsigned char>(bytes[i + 1]));
      const int lo = hex_value(static_cast<unsigned char>(bytes[i + 2]));
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(bytes[i]);
  }
  return out;
}

}  // namespace velka::platform
