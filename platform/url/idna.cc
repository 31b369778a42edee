#include "platform/url/idna.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <string>
#include <vector>

#include "platform/url/idna_uts46.h"
#include "platform/url/url_errors.h"

namespace velka::platform {
namespace url_detail {
namespace {

struct TableUpdate {
  char32_t code_point;
  const char* utf8;  // what the newer table maps it to; "" when it is ignored
};

// Sorted by code point.
constexpr TableUpdate kTableUpdates[] = {
#include "platform/url/idna_table_update.inc"
};

// Decodes the code point at `i` of well-formed UTF-8 and returns its length in bytes.
size_t decode_at(std::string_view s, size_t i, char32_t* cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t length = 1;
  char32_t value = b0;
  if (b0 >= 0xF0) {
    length = 4;
    value = b0 & 0x07;
  } else if (b0 >= 0xE0) {
    length = 3;
    value = b0 & 0x0F;
  } else if (b0 >= 0xC0) {
    length = 2;
    value = b0 & 0x1F;
  }
  for (size_t k = 1; k < length && i + k < s.size(); ++k) {
    value = (value << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  *cp = value;
  return length;
}

const TableUpdate* find_table_update(char32_t cp) {
  const TableUpdate* begin = std::begin(kTableUpdates);
  const TableUpdate* end = std::end(kTableUpdates);
  const TableUpdate* found = std::lower_bound(
      begin, end, cp, [](const TableUpdate& u, char32_t c) { return u.code_point < c; });
  return found != end && found->code_point == cp ? found : nullptr;
}

Result<std::string> finish(std::string result) {
  if (result.empty()) return Error::message(std::string(kUrlDomainToAscii));
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return Error::message(std::string(kUrlDomainInvalidCodePoint));
    }
  }
  return result;
}

}  // namespace

bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

std::string apply_idna_table_update(std::string_view domain) {
  std::string out;
  out.reserve(domain.size());
  for (size_t i = 0; i < domain.size();) {
    if (static_cast<unsigned char>(domain[i]) < 0x80) {
      out.push_back(domain[i++]);
      continue;
    }
    char32_t cp = 0;
    const size_t length = decode_at(domain, i, &cp);
    if (const TableUpdate* update = find_table_update(cp)) {
      out += update->utf8;
    } else {
      out.append(domain.substr(i, length));
    }
    i += length;
  }
  return out;
}

namespace {

// Cuts `domain` at dots into runs of whole labels of about `chunk_bytes`, never next to an
// empty label, so that no piece is empty.
std::vector<std::string_view> split_into_chunks(std::string_view domain, size_t chunk_bytes) {
  std::vector<std::string_view> chunks;
  size_t start = 0;
  for (size_t i = 0; i < domain.size(); ++i) {
    if (domain[i] != '.' || i - start < chunk_bytes || i == 0 || domain[i - 1] == '.' ||
        i + 1 >= domain.size() || domain[i + 1] == '.') {
      continue;
    }
    chunks.push_back(domain.substr(start, i - start));
    start = i + 1;
  }
  chunks.push_back(domain.substr(start));
  return chunks;
}

// Labels appended to a chunk to read ICU's bidi state: "1é" breaks the bidi rule but is not
// right-to-left, so it draws a bidi error exactly when the chunk holds a right-to-left label;
// "א" is right-to-left and keeps the rule, so it draws one exactly when a label of the chunk
// breaks the rule.
constexpr std::string_view kBreaksBidiRuleLabel = ".1\xC3\xA9";
constexpr std::string_view kRightToLeftLabel = ".\xD7\x90";

Result<std::string> domain_failure() {
  return Error::message(std::string(kUrlDomainToAscii));
}

}  // namespace

// ICU's time grows with the square of the number of labels it has to re-encode, so a long
// domain goes through in pieces. UTS #46 treats labels one by one except for the bidi check,
// which fails when any label is right-to-left and any label breaks the bidi rule; the marker
// labels above recover those two facts piece by piece.
Result<std::string> domain_to_ascii_in_chunks(std::string_view domain, size_t chunk_bytes) {
  // Without UTS #46 a name cannot be judged: it is refused, never passed on unchecked.
  if (!uts46_available()) return Error::message(std::string(kUrlDomainToAsciiUnavailable));
  const std::vector<std::string_view> chunks = split_into_chunks(domain, chunk_bytes);
  std::string ascii;
  for (size_t i = 0; i < chunks.size(); ++i) {
    Uts46Answer answer = run_uts46(chunks[i]);
    if (!answer.ok || answer.bidi_error) return domain_failure();
    if (i != 0) ascii.push_back('.');
    ascii += answer.ascii;
  }
  if (chunks.size() > 1) {
    bool right_to_left = false;
    bool rule_broken = false;
    std::string probe;
    for (std::string_view chunk : chunks) {
      if (!right_to_left) {
        probe.assign(chunk).append(kBreaksBidiRuleLabel);
        right_to_left = run_uts46(probe).bidi_error;
      }
      if (!rule_broken) {
        probe.assign(chunk).append(kRightToLeftLabel);
        rule_broken = run_uts46(probe).bidi_error;
      }
      if (right_to_left && rule_broken) return domain_failure();
    }
  }
  return finish(std::move(ascii));
}

}  // namespace url_detail

Result<std::string> domain_to_ascii(std::string_view domain) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  // An ASCII domain skips UTS #46 altogether, "xn--" labels included: they are neither
  // decoded nor checked.
  if (!ascii) {
    return url_detail::domain_to_ascii_in_chunks(url_detail::apply_idna_table_update(domain),
                                                 url_detail::kUts46ChunkBytes);
  }
  std::string lowered(domain);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  }
  return url_detail::finish(std::move(lowered));
}

}  // namespace velka::platform
