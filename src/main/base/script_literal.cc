#include "src/main/base/script_literal.h"

#include <cstdio>

#include "platform/os/text.h"
#include "platform/os/unicode_class.h"
#include "src/main/base/utf8_code_point.h"

namespace velka::shell {
namespace {

void append_unicode_escape(std::string& out, char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(c));
  out += buffer;
}

bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::string script_string_literal(std::string_view text, LiteralPlace place) {
  const std::string valid =
      platform::is_valid_utf8(text) ? std::string(text) : platform::utf8_lossy(text);
  std::string out = "\"";
  for (size_t i = 0; i < valid.size();) {
    const size_t start = i;
    const char32_t c = next_code_point(valid, i);
    switch (c) {
      case U'"':
        out += "\\\"";
        continue;
      case U'\\':
        out += "\\\\";
        continue;
      case U'\t':
        out += "\\t";
        continue;
      case U'\r':
        out += "\\r";
        continue;
      case U'\n':
        out += "\\n";
        continue;
      case U'\0':
        // "\0" before a digit would read as a legacy octal escape and change the value.
        if (i < valid.size() && is_ascii_digit(valid[i])) {
          append_unicode_escape(out, c);
        } else {
          out += "\\0";
        }
        continue;
      default:
        break;
    }
    if (!platform::is_printable(c) || platform::extends_grapheme(c) ||
        (c == U'<' && place == LiteralPlace::kHtmlScriptElement)) {
      append_unicode_escape(out, c);
    } else {
      out.append(valid, start, i - start);
    }
  }
  out += '"';
  return out;
}

}  // namespace velka::shell
