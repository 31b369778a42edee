/*
 * Converts between a query string and its list of name-value pairs. Order and duplicate names are
 * kept both ways.
 */
#include "platform/url/form_urlencoded.h"

#include <algorithm>

#include "platform/os/text.h"
#include "platform/url/percent_encode.h"

namespace velka::platform {
namespace {

// Plus signs are replaced before the escapes are decoded, so that an escaped plus, "%2B", stays a
// plus.
std::string decode_form_text(std::string_view bytes) {
  std::string spaced(bytes);
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  const std::string decoded = percent_decode(spaced);
  return utf8_lossy(decoded);
}

}  // namespace

FormPairs form_urlencoded_parse(std::string_view input) {
  FormPairs pairs;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('&', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view sequence = input.substr(start, end - start);
    // Empty sequences add no pair: "a=1&&b" gives ("a", "1") and ("b", ""). This also covers empty
    // input and a trailing "&".
    if (!sequence.empty()) {
      const size_t equals = sequence.find('=');
      const std::string_view name = sequence.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view() : sequence.substr(equals + 1);
      pairs.emplace_back(decode_form_text(name), decode_form_text(value));
    }
    start = end + 1;
  }
  return pairs;
}

std::string form_urlencoded_serialize(const FormPairs& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Each pair writes at least "=", so out is empty only before the first pair, even when names
    // are empty.
    if (!out.empty()) out.push_back('&');
    percent_encode_append(out, name, PercentEncodeSet::kFormUrlencoded, true);
    out.push_back('=');
    percent_encode_append(out, value, PercentEncodeSet::kFormUrlencoded, true);
  }
  return out;
}

}  // namespace velka::platform
