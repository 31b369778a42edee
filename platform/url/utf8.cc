/*
 * Checks bytes for well-formed UTF-8 and copies them with the ill-formed parts replaced. Both
 * public functions walk the input from front to back, step over ASCII themselves and ask
 * sequence_length about other bytes. A nonzero length moves them past the sequence; on zero the
 * check gives up, while the copy writes its pending run and one replacement, then moves on by the
 * subpart.
 */
#include "platform/url/utf8.h"

#include <cstddef>

namespace velka::platform::url_detail {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence that starts at `i`, or 0 with `*subpart` set to the number
// of bytes that make up the maximal ill-formed subpart there (at least 1).
size_t sequence_length(std::string_view s, size_t i, size_t* subpart) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  size_t needed = 0;
  // These bounds narrow the second byte only, which is where overlong forms, surrogates and values
  // past U+10FFFF show. For E0 80, 80 lies below A0, so nothing is accepted and the subpart is 1.
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    needed = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    needed = 2;
    if (b0 == 0xE0) lower = 0xA0;
    if (b0 == 0xED) upper = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    needed = 3;
    if (b0 == 0xF0) lower = 0x90;
    if (b0 == 0xF4) upper = 0x8F;
  } else {
    *subpart = 1;
    return 0;
  }
  size_t seen = 0;
  while (seen < needed) {
    const size_t at = i + 1 + seen;
    if (at >= s.size()) break;
    const auto b = static_cast<unsigned char>(s[at]);
    if (b < lower || b > upper) break;
    lower = 0x80;
    upper = 0xBF;
    ++seen;
  }
  // The byte that broke the sequence is left out of the subpart and examined afresh: F0 9F 98 41
  // gives seen 2 and subpart 3, so the "A" survives.
  if (seen == needed) return needed + 1;
  *subpart = seen + 1;
  return 0;
}

}  // namespace

bool is_well_formed_utf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t subpart = 0;
    const size_t len = sequence_length(bytes, i, &subpart);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

void append_utf8_with_replacement(std::string& out, std::string_view bytes) {
  size_t i = 0;
  size_t run_start = 0;  // start of the well-formed run not yet copied
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    size_t subpart = 0;
    const size_t len = sequence_length(bytes, i, &subpart);
    if (len != 0) {
      i += len;
      continue;
    }
    out.append(bytes.substr(run_start, i - run_start));
    out.append(kReplacement);
    i += subpart;
    run_start = i;
  }
  out.append(bytes.substr(run_start));
}

}  // namespace velka::platform::url_detail
