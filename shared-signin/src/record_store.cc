/*
 * Turns credential text into a checked record, form first and bounds second.
 */
#include "shared-signin/src/record_store.h"

#include "shared-signin/src/record_json.h"
#include "shared-signin/src/vault_entry.h"

namespace velka::signin {

std::optional<SharedRecord> shared_record_from_text(std::string_view text) {
  auto fields = parse_record_json(text);
  if (!fields) return std::nullopt;
  // The parser has vouched for the form only; this applies the record's own bounds. The strings
  // are moved because fields is not used again.
  return SharedRecord::validated(fields->v, std::move(fields->user_id),
                                 std::move(fields->refresh_token), fields->updated_at);
}

platform::Result<std::optional<SharedRecord>> load_shared_record(const SignInContext& context) {
  auto entry = open_vault_entry(context.vault);
  if (!entry) return entry.error();
  auto text = platform::read_credential(context.store, entry.value());
  if (!text) return text.error();
  // A missing entry is a successful load without a record, kept apart from a store error.
  if (!text.value()) return std::optional<SharedRecord>();
  return shared_record_from_text(*text.value());
}

}  // namespace velka::signin
