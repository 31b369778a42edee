// Percent-encoding and -decoding of URL components, on UTF-8 bytes.
#pragma once

#include <string>
#include <string_view>

namespace velka::platform {

// The percent-encode sets of the URL Standard; each contains the one before it in this list,
// except that kFragment and kQuery both extend kC0Control.
enum class PercentEncodeSet {
  kC0Control,       // C0 controls and every byte above 0x7E
  kFragment,        // C0 control set and space " < > `
  kQuery,           // C0 control set and space " # < >
  kSpecialQuery,    // query set and '
  kPath,            // query set and ? ^ ` { }
  kUserinfo,        // path set and / : ; = @ [ \ ] |
  kComponent,       // userinfo set and $ % & + ,
  kFormUrlencoded,  // component set and ! ' ( ) ~
};

bool in_percent_encode_set(PercentEncodeSet set, unsigned char byte);

// Appends `bytes` (UTF-8) to `out`, writing each byte of `set` as "%XX" with upper-case hex.
// With `space_as_plus`, a space is written as "+" (the form-urlencoded serializer).
void percent_encode_append(std::string& out, std::string_view bytes, PercentEncodeSet set,
                           bool space_as_plus = false);

// "%XX" with two hex digits becomes that byte; every other byte, a lone "%" included, is kept.
std::string percent_decode(std::string_view bytes);

}  // namespace velka::platform
