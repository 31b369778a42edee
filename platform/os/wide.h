// UTF-8 and UTF-16 conversions for the Windows branches.
#pragma once

#ifdef _WIN32
#include <string>
#include <string_view>

namespace velka::platform {

// Invalid UTF-8 becomes U+FFFD.
std::wstring to_wide(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string from_wide(std::wstring_view utf16);
// Whether the text is valid UTF-16 (no lone surrogates).
bool is_valid_utf16(std::wstring_view utf16);

}  // namespace velka::platform
#endif
