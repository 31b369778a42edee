// Text helpers: UTF-8 validation, Unicode white space and bytes in hexadecimal.
#pragma once

#include <string>
#include <string_view>

namespace velka::platform {

bool is_valid_utf8(std::string_view bytes);
// Invalid sequences become U+FFFD, one per maximal invalid subpart (as the WHATWG decoder does).
std::string utf8_lossy(std::string_view bytes);
// Appends the UTF-8 form of the code point `cp` (at most U+10FFFF; surrogates as they come).
void append_utf8(std::string& out, char32_t cp);
// The 25 code points with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);
// Removes leading and trailing White_Space code points; `text` must be valid UTF-8.
std::string_view trim_unicode_white_space(std::string_view text);
// Each byte as two lower-case hexadecimal digits.
std::string hex_lower(std::string_view bytes);

}  // namespace velka::platform
