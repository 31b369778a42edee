// The stored-record reader on arbitrary bytes: it must never crash, what it accepts must be
// JSON to a general reader too, and every record it yields must write and read back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shared-signin/src/record_json.h"
#include "shared-signin/src/record_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto fields = velka::signin::parse_record_json(text);
  if (!fields) return 0;
  // Lone surrogates may stand in skipped strings only, which a general reader refuses.
  if (text.find("\\u") == std::string_view::npos && !nlohmann::json::accept(text)) std::abort();
  auto record = velka::signin::shared_record_from_text(text);
  if (!record) return 0;
  const std::string written = record->to_json();
  auto back = velka::signin::shared_record_from_text(written);
  if (!back || back->to_json() != written) std::abort();
  if (back->user_id() != fields->user_id || back->refresh_token() != fields->refresh_token ||
      back->updated_at() != fields->updated_at) {
    std::abort();
  }
  return 0;
}
