// Values written into injected scripts as script string literals.
#pragma once

#include <string>
#include <string_view>

namespace velka::shell {

// A double-quoted literal with the value `text` (UTF-8; ill-formed bytes are read as U+FFFD):
// `"` and `\` get a backslash; tab, CR, LF and NUL are \t, \r, \n and \0; characters that are
// not printable or that extend a grapheme are \u{hex}; everything else stands as itself.
std::string script_string_literal(std::string_view text);

}  // namespace velka::shell
