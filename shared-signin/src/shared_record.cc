/*
 * Builds, checks and writes the shared record. Both ways of making one pass the same user id and
 * token checks before the private constructor runs; they differ in that one takes the time from
 * the clock and the other takes a stored time and tests the version. Writing relies on those
 * checks, because the texts go into the JSON without escaping.
 */
#include "shared-signin/src/shared_record.h"

#include <string>

#include "platform/os/clock.h"
#include "shared-signin/src/vault_names.h"

#ifndef VELKA_SIGNIN_SERVICE
#error "VELKA_SIGNIN_SERVICE must be defined by the build"
#endif

namespace velka::signin {

namespace {

// Written out instead of using isalnum, whose answer depends on the locale.
bool is_ascii_alnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_token_char(unsigned char c) {
  switch (c) {
    case '+':
    case '-':
    case '.':
    case '/':
    case '=':
    case '_':
    case '~':
      return true;
    default:
      return is_ascii_alnum(c);
  }
}

// Both character sets are plain ASCII without quote or backslash, so the texts go into JSON as
// they are.
void append_json_string(std::string& out, std::string_view text) {
  out += '"';
  out += text;
  out += '"';
}

}  // namespace

VaultNames vault_names() {
  return VaultNames{VELKA_SIGNIN_SERVICE, kVaultAccount};
}

bool is_valid_user_id(std::string_view user_id) {
  if (user_id.empty() || user_id.size() > kMaxUserIdBytes) return false;
  // Read as unsigned char, so bytes of 0x80 and above stay positive; none is in the set, which
  // rules out non-ASCII text.
  for (unsigned char c : user_id) {
    if (!is_ascii_alnum(c) && c != '_' && c != '-') return false;
  }
  return true;
}

bool has_bad_token_char(std::string_view text) {
  for (unsigned char c : text) {
    if (!is_token_char(c)) return true;
  }
  return false;
}

bool is_valid_refresh_token(std::string_view token) {
  // Length is tested first, so an overlong token is refused without a scan.
  if (token.size() < kMinRefreshTokenBytes || token.size() > kMaxRefreshTokenBytes) return false;
  return !has_bad_token_char(token);
}

std::optional<SharedRecord> SharedRecord::create(std::string_view user_id,
                                                 std::string_view refresh_token) {
  if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) return std::nullopt;
  return SharedRecord(std::string(user_id), std::string(refresh_token), now_ms());
}

std::optional<SharedRecord> SharedRecord::validated(uint64_t v, std::string user_id,
                                                    std::string refresh_token, int64_t updated_at) {
  if (v != kRecordVersion) return std::nullopt;
  if (!is_valid_user_id(user_id) || !is_valid_refresh_token(refresh_token)) return std::nullopt;
  return SharedRecord(std::move(user_id), std::move(refresh_token), updated_at);
}

std::string SharedRecord::to_json() const {
  std::string out;
  // 53 is the fixed text: the braces, names, colons, commas, four value quotes and the one-digit
  // version. 20 is the longest time, -9223372036854775808.
  out.reserve(53 + user_id_.size() + refresh_token_.size() + 20);
  out += "{\"v\":";
  // v_ is promoted to int here, so it is written as the digit 1 and not as a character.
  out += std::to_string(v_);
  out += ",\"user_id\":";
  append_json_string(out, user_id_);
  out += ",\"refresh_token\":";
  append_json_string(out, refresh_token_);
  out += ",\"updated_at\":";
  out += std::to_string(updated_at_);
  out += '}';
  return out;
}

int64_t ms_from_system_ticks(int64_t ticks) {
  // Returning early also keeps the subtraction below from overflowing for very negative ticks.
  if (ticks <= platform::kUnixEpochTicks) return 0;
  // A millisecond is 10,000 ticks of 100 ns, and the rest is dropped: 12,345,678 ticks give 1234.
  return (ticks - platform::kUnixEpochTicks) / 10'000;
}

int64_t now_ms() {
  return ms_from_system_ticks(platform::system_time_now());
}

}  // namespace velka::signin
