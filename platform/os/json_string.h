// Reading one JSON string in place. The command channel and the stored sign-in record read their
// strings through this one lexer; each brings its own rules for what the text may hold.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velka::platform {

struct JsonStringRules {
  // A \u escape of a surrogate without its partner: U+FFFD when true (the engine's way with
  // invalid UTF-16), a refused string when false.
  bool replace_lone_surrogates = false;
  // Raw bytes must be well-formed UTF-8.
  bool check_utf8 = false;
};

enum class JsonStringFault {
  kNone,
  kUnterminated,      // no closing quote
  kControlCharacter,  // a raw byte below 0x20
  kBadEscape,         // an unknown escape, or \u without four hex digits
  kBadUtf8,           // raw bytes that are not UTF-8 (only when the rules check it)
  kLoneSurrogate,     // a surrogate escape without its partner (only when the rules refuse it)
};

// `text[pos]` is the opening quote. On success `pos` is just past the closing quote and `out`,
// when given, holds the string's UTF-8 text. With `out` null the string is only skipped: its \u
// escapes need their four hex digits, but whether surrogates pair up is not looked at.
JsonStringFault read_json_string(std::string_view text, size_t& pos, std::string* out,
                                 const JsonStringRules& rules);

}  // namespace velka::platform
