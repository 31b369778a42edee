/*
 * Turns the host text of a URL into a typed, normalized host, and writes IPv4 and IPv6 addresses
 * as text. host_parse picks the route: brackets mean IPv6, an opaque host is only checked and
 * encoded, and the rest is decoded and converted to an ASCII domain. If that domain ends in a
 * number it must parse as IPv4. Addresses are parsed to numbers and written out again, so
 * different spellings of one address give the same host text.
 */
#include "platform/url/host.h"

#include <optional>
#include <utility>
#include <vector>

#include "platform/os/text.h"
#include "platform/url/idna.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url_errors.h"

namespace velka::platform {
namespace {

Error failure(std::string_view text) {
  return Error::message(std::string(text));
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// Gives -1 for a character that is not a hex digit; callers with a smaller radix must also compare
// the result with it.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The result has at least one part, so callers may use back() unchecked: "" gives one empty part
// and "a." gives "a" and "". The parts are views into the input.
std::vector<std::string_view> split_on_dots(std::string_view input) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

struct Ipv4Number {
  uint64_t value = 0;  // saturates just above 2^32: larger parts fail either way
  bool non_decimal = false;
};

// Above the largest limit ipv4_parse applies, 2^32, so a clamped value is still refused there.
// Clamping after each digit also keeps the next multiplication by at most 16 within 64 bits.
constexpr uint64_t kIpv4Saturation = (uint64_t{1} << 32) + 1;

// Reads one part by its prefix: "10" is 10, "010" is 8 and "0x10" is 16. A bare "0x" is 0, while
// "08" fails because 8 is not an octal digit.
std::optional<Ipv4Number> ipv4_number_parse(std::string_view input) {
  if (input.empty()) return std::nullopt;
  Ipv4Number number;
  int radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    number.non_decimal = true;
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    number.non_decimal = true;
    input.remove_prefix(1);
    radix = 8;
  }
  for (char c : input) {
    const int digit = hex_digit_value(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    number.value = number.value * static_cast<uint64_t>(radix) + static_cast<uint64_t>(digit);
    if (number.value > kIpv4Saturation) number.value = kIpv4Saturation;
  }
  return number;
}

}  // namespace

bool ends_in_a_number(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && is_ascii_digit(c);
    if (all_digits) return true;
  }
  return ipv4_number_parse(last).has_value();
}

Result<uint32_t> ipv4_parse(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return failure(kUrlIpv4TooManyParts);
  std::vector<uint64_t> numbers;
  numbers.reserve(parts.size());
  for (std::string_view part : parts) {
    const std::optional<Ipv4Number> number = ipv4_number_parse(part);
    if (!number) return failure(kUrlIpv4NonNumericPart);
    numbers.push_back(number->value);
  }
  for (size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return failure(kUrlIpv4OutOfRangePart);
  }
  // The last part fills all bytes the earlier ones leave: with two parts its limit is 2^24. So
  // "127.1" becomes 127 << 24 plus 1, which is 127.0.0.1.
  const uint64_t limit = uint64_t{1} << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return failure(kUrlIpv4OutOfRangePart);
  uint64_t ipv4 = numbers.back();
  for (size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  return static_cast<uint32_t>(ipv4);
}

// Takes the text without brackets. Pieces are stored from the left, and compress remembers the
// index just after a "::", so that the pieces behind it can be moved to the end afterwards.
Result<Ipv6Address> ipv6_parse(std::string_view input) {
  Ipv6Address address{};
  size_t piece_index = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  const size_t n = input.size();
  // Returns -1 past the end, which no byte can equal thanks to the unsigned cast, so looking ahead
  // needs no bounds check.
  auto at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : -1; };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return failure(kUrlIpv6InvalidCompression);
    p += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(p) != -1) {
    // Keeps the writes below inside the eight pieces.
    if (piece_index == 8) return failure(kUrlIpv6TooManyPieces);
    // The piece before has already consumed one colon, so a colon here completes a "::". The index
    // moves on and leaves a zero piece behind.
    if (at(p) == ':') {
      if (compress) return failure(kUrlIpv6MultipleCompression);
      ++p;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    size_t length = 0;
    // Four digits at most, so the value fits 16 bits; a fifth is refused below as an invalid
    // character.
    while (length < 4 && at(p) != -1 && hex_digit_value(static_cast<char>(at(p))) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(static_cast<char>(at(p))));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return failure(kUrlIpv4InIpv6InvalidCodePoint);
      // The digits were read as hex but belong to a dotted IPv4 tail, so go back and read them as
      // decimal.
      p -= length;
      // The tail fills two pieces, so it can start no later than piece 6.
      if (piece_index > 6) return failure(kUrlIpv4InIpv6TooManyPieces);
      int numbers_seen = 0;
      while (at(p) != -1) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return failure(kUrlIpv4InIpv6InvalidCodePoint);
          }
        }
        if (!is_ascii_digit(static_cast<char>(at(p)))) {
          return failure(kUrlIpv4InIpv6InvalidCodePoint);
        }
        while (at(p) != -1 && is_ascii_digit(static_cast<char>(at(p)))) {
          const unsigned number = static_cast<unsigned>(at(p) - '0');
          if (!ipv4_piece) {
            // A second digit after a leading zero: "0" is accepted, "01" is not.
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return failure(kUrlIpv4InIpv6InvalidCodePoint);
          } else {
            ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return failure(kUrlIpv4InIpv6OutOfRangePart);
          ++p;
        }
        // Two numbers share a piece: 192 and 168 give 192 * 256 + 168, or 0xc0a8. The index
        // therefore advances after the second and fourth number.
        address[piece_index] = static_cast<uint16_t>(address[piece_index] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return failure(kUrlIpv4InIpv6TooFewParts);
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end, as in "1:", is refused; in "1::" another colon follows here.
      if (at(p) == -1) return failure(kUrlIpv6InvalidCodePoint);
    } else if (at(p) != -1) {
      return failure(kUrlIpv6InvalidCodePoint);
    }
    address[piece_index] = static_cast<uint16_t>(value);
    ++piece_index;
  }
  if (compress) {
    // Moves the pieces after the "::" to the end, last one first. For "1::2", compress is 2 and
    // piece_index 3, so one swap exchanges pieces 2 and 7 and leaves zeros between.
    size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return failure(kUrlIpv6TooFewPieces);
  }
  return address;
}

// Checks the raw characters before encoding, since an escape could hide a refused one. Empty input
// gives an empty string, which host_parse marks as kEmpty.
Result<std::string> opaque_host_parse(std::string_view input) {
  for (char c : input) {
    if (url_detail::is_forbidden_host_code_point(static_cast<unsigned char>(c))) {
      return failure(kUrlHostInvalidCodePoint);
    }
  }
  std::string out;
  percent_encode_append(out, input, PercentEncodeSet::kC0Control);
  return out;
}

Result<Host> host_parse(std::string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return failure(kUrlIpv6Unclosed);
    Result<Ipv6Address> address = ipv6_parse(input.substr(1, input.size() - 2));
    if (!address) return address.error();
    return Host{HostKind::kIpv6, "[" + ipv6_serialize(*address) + "]"};
  }
  if (is_opaque) {
    Result<std::string> opaque = opaque_host_parse(input);
    if (!opaque) return opaque.error();
    const HostKind kind = opaque->empty() ? HostKind::kEmpty : HostKind::kOpaque;
    return Host{kind, std::move(*opaque)};
  }
  // Percent-decoding can produce ill-formed UTF-8; it is decoded with replacement, and the
  // U+FFFD that results is then refused by UTS #46.
  const std::string decoded = percent_decode(input);
  const std::string domain = is_valid_utf8(decoded) ? decoded : utf8_lossy(decoded);
  Result<std::string> ascii_domain = domain_to_ascii(domain);
  if (!ascii_domain) return ascii_domain.error();
  // Tested after decoding and conversion, so an escaped "%3127.1" is also read as 127.0.0.1. A
  // failure here is final: the host does not fall back to being a domain.
  if (ends_in_a_number(*ascii_domain)) {
    Result<uint32_t> ipv4 = ipv4_parse(*ascii_domain);
    if (!ipv4) return ipv4.error();
    return Host{HostKind::kIpv4, ipv4_serialize(*ipv4)};
  }
  return Host{HostKind::kDomain, std::move(*ascii_domain)};
}

std::string ipv4_serialize(uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  return out;
}

std::string ipv6_serialize(const Ipv6Address& address) {
  // The first longest run of zero pieces, when it is at least two long.
  std::optional<size_t> compress;
  size_t best_length = 1;
  for (size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    // The strict comparison keeps the first of equally long runs, and the starting length of 1
    // leaves a lone zero uncompressed.
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore0 = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // After an earlier piece its own colon is already written, so one more makes "::"; at the
      // start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const uint16_t piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int digit = (piece >> shift) & 0xF;
      // Skips leading zeros but keeps the last digit, so 0x00a0 is written "a0" and zero as "0".
      if (digit != 0 || started || shift == 0) {
        out.push_back(kHex[digit]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  return out;
}

}  // namespace velka::platform
