// The reader for stored record text. Stored entries come from every desktop shell of the maker,
// so exactly one JSON form is accepted: an object or an array, white space around it and
// nothing else; known keys at most once each; other members skipped whatever they hold; `v` an
// integer 0..255 and `updated_at` an integer in the signed 64-bit range.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velka::signin {

// The values as stored, before the record checks.
struct StoredRecordFields {
  uint64_t v = 0;
  std::string user_id;
  std::string refresh_token;
  int64_t updated_at = 0;  // 0 when absent
};

// Nothing for any text outside the accepted form; the reason is of no use to any caller.
std::optional<StoredRecordFields> parse_record_json(std::string_view text);

}  // namespace velka::signin
