// Unicode character classes from the system's Unicode tables (ICU). Only the window layer's
// builds have them: the Windows build, which has no window layer, carries no Unicode tables.
#pragma once

#ifndef _WIN32

namespace velka::platform {

// Not a control, format, unassigned, private-use or surrogate code point, and no separator but
// the plain space (U+0020).
bool is_printable(char32_t c);

// The Grapheme_Extend property: the character joins the one before it into one grapheme
// (combining marks, the zero-width joiners and the like).
bool extends_grapheme(char32_t c);

}  // namespace velka::platform

#endif
