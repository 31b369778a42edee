// Values written into scripts as script string literals.
#pragma once

#include <string>
#include <string_view>

namespace velka::shell {

// Where a literal is written: into a script that runs as it is (an init script), or into a script
// element of an HTML page, where "<" must not stand as itself since it could begin "</script" or
// "<!--".
enum class LiteralPlace { kScript, kHtmlScriptElement };

// A double-quoted literal with the value `text` (UTF-8; ill-formed bytes are read as U+FFFD):
// `"` and `\` get a backslash; tab, CR, LF and NUL are \t, \r, \n and \0; characters that are
// not printable or that extend a grapheme, and "<" in a script element, are \u{hex}; everything
// else stands as itself.
std::string script_string_literal(std::string_view text,
                                  LiteralPlace place = LiteralPlace::kScript);

}  // namespace velka::shell
