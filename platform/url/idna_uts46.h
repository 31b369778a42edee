// UTS #46 ToASCII with the URL Standard's options, from the system's ICU: linked on Linux, the
// system's icu.dll (Windows 10 1903 and later) loaded at run time on Windows.
#pragma once

#include <string>
#include <string_view>

namespace velka::platform::url_detail {

struct Uts46Answer {
  bool ok = false;  // ToASCII succeeded with no error but those the Standard turns off and bidi
  bool bidi_error = false;
  std::string ascii;
};

// Whether this system has UTS #46 at all. Without it every non-ASCII domain is refused.
bool uts46_available();

// Non-transitional processing with the bidi and CONTEXTJ checks; the hyphen and DNS-length
// checks are reported by ICU but dropped here. `domain` is well-formed UTF-8.
Uts46Answer run_uts46(std::string_view domain);

}  // namespace velka::platform::url_detail
