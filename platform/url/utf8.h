// UTF-8 repair for parser input: the parser works on bytes of valid UTF-8, so that every ASCII
// delimiter it looks for is a whole code point and every other byte belongs to a complete one.
#pragma once

#include <string>
#include <string_view>

namespace velka::platform::url_detail {

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms, nothing past U+10FFFF).
bool is_well_formed_utf8(std::string_view bytes);

// Appends `bytes` to `out`, each maximal ill-formed subpart replaced by U+FFFD, exactly as a
// browser decodes text that arrived as UTF-8.
void append_utf8_with_replacement(std::string& out, std::string_view bytes);

}  // namespace velka::platform::url_detail
