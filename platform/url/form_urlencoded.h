// application/x-www-form-urlencoded: the name-value list of a URL query.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velka::platform {

using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Splits on "&", then on the first "="; "+" is a space; percent escapes are decoded and the
// bytes read as UTF-8 with replacement.
FormPairs form_urlencoded_parse(std::string_view input);
// "a=b&c=d", each name and value percent-encoded with spaces as "+".
std::string form_urlencoded_serialize(const FormPairs& pairs);

}  // namespace velka::platform
