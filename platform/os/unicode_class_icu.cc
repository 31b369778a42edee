/*
 * Classifies single code points by looking them up in ICU's tables.
 */
#include <unicode/uchar.h>

#include "platform/os/unicode_class.h"

namespace velka::platform {

bool is_printable(char32_t c) {
  // Must come before the switch: U+0020 is itself a space separator, a category refused below
  // along with U+00A0.
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_UNASSIGNED:
    case U_PRIVATE_USE_CHAR:
    case U_SURROGATE:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return false;
    default:
      return true;
  }
}

bool extends_grapheme(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
}

}  // namespace velka::platform
