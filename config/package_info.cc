#include "config/package_info.h"

#include <limits>

namespace velka::config {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Reads one version number at `pos`; advances past it.
bool read_number(std::string_view text, size_t& pos, uint64_t& out) {
  const size_t start = pos;
  out = 0;
  while (pos < text.size() && is_digit(text[pos])) {
    const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
    if (out > (std::numeric_limits<uint64_t>::max() - digit) / 10) return false;
    out = out * 10 + digit;
    ++pos;
  }
  if (pos == start) return false;
  return !(pos - start > 1 && text[start] == '0');
}

bool valid_identifiers(std::string_view part) {
  if (part.empty()) return false;
  size_t run = 0;
  for (char c : part) {
    if (c == '.') {
      if (run == 0) return false;
      run = 0;
    } else if (is_identifier_char(c)) {
      ++run;
    } else {
      return false;
    }
  }
  return run > 0;
}

}  // namespace

platform::Result<SemVer> parse_semver(std::string_view text) {
  const auto fail = [&] {
    return platform::Error::message("invalid version: " + std::string(text));
  };
  SemVer version;
  size_t pos = 0;
  if (!read_number(text, pos, version.major) || pos >= text.size() || text[pos++] != '.') {
    return fail();
  }
  if (!read_number(text, pos, version.minor) || pos >= text.size() || text[pos++] != '.') {
    return fail();
  }
  if (!read_number(text, pos, version.patch)) return fail();
  std::string_view rest = text.substr(pos);
  const size_t plus = rest.find('+');
  std::string_view before_build = rest.substr(0, plus);
  if (plus != std::string_view::npos) {
    const std::string_view build = rest.substr(plus + 1);
    if (!valid_identifiers(build)) return fail();
    version.build = build;
  }
  if (!before_build.empty()) {
    if (before_build.front() != '-' || !valid_identifiers(before_build.substr(1))) return fail();
    version.pre = before_build.substr(1);
  }
  return version;
}

}  // namespace velka::config
