// Prints, for every code point, what the system ICU's UTS #46 mapping makes of it alone:
// "<cp> <mapped code points...>", with a mapped U+FFFD standing for "disallowed", and a final
// field "a" or "u" for assigned or unassigned in that ICU. Input for idna_table_update.py.
// Build: g++ dump_icu_uts46.cc $(pkg-config --cflags --libs icu-uc) -o dump_icu_uts46
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <cstdio>

int main() {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* uts46 = unorm2_getInstance(nullptr, "uts46", UNORM2_COMPOSE, &status);
  if (U_FAILURE(status)) return 1;
  for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    UChar in[2];
    int32_t in_length = 0;
    U16_APPEND_UNSAFE(in, in_length, cp);
    UChar out[64];
    status = U_ZERO_ERROR;
    const int32_t out_length = unorm2_normalize(uts46, in, in_length, out, 64, &status);
    if (U_FAILURE(status)) return 1;
    std::printf("%X", static_cast<unsigned>(cp));
    for (int32_t i = 0; i < out_length;) {
      UChar32 c;
      U16_NEXT(out, i, out_length, c);
      std::printf(" %X", static_cast<unsigned>(c));
    }
    std::printf(" %c\n", u_charType(cp) == U_UNASSIGNED ? 'u' : 'a');
  }
  return 0;
}
