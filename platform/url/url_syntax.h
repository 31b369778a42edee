// The small syntax rules the URL parser's states share.
#pragma once

#include <string>
#include <string_view>

namespace velka::platform::url_detail {

inline bool is_ascii_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}
inline char ascii_lower(int c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

// "C:" or "C|"; the normalized form has the colon.
bool is_windows_drive_letter(std::string_view s);
bool is_normalized_windows_drive_letter(std::string_view s);
// A drive letter that is all of `s` or is followed by "/", "\", "?" or "#".
bool starts_with_windows_drive_letter(std::string_view s);

// "." and "%2e"; "..", ".%2e", "%2e." and "%2e%2e", in any case.
bool is_single_dot_segment(std::string_view s);
bool is_double_dot_segment(std::string_view s);

bool is_special_scheme(std::string_view scheme);

// Ill-formed UTF-8 read as U+FFFD, leading and trailing C0 controls and spaces cut, and every
// tab and newline removed: the text the state machine runs over.
std::string prepare_input(std::string_view raw);

}  // namespace velka::platform::url_detail
