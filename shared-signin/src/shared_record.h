// The shared sign-in record: one platform user id with its refresh token, stored as JSON text in
// the credential entry that every desktop shell of the maker shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velka::signin {

inline constexpr uint8_t kRecordVersion = 1;
inline constexpr size_t kMaxUserIdBytes = 64;
inline constexpr size_t kMinRefreshTokenBytes = 16;
inline constexpr size_t kMaxRefreshTokenBytes = 4096;

// Every record in the program satisfies the bounds above: it is built only by create() or by
// validated(), which load_shared_record uses for stored text.
class SharedRecord {
 public:
  // Nothing when a bound is broken; `updated_at` is now_ms().
  static std::optional<SharedRecord> create(std::string_view user_id,
                                            std::string_view refresh_token);
  // A record from stored values: `v` must be kRecordVersion, the texts as for create().
  static std::optional<SharedRecord> validated(uint64_t v, std::string user_id,
                                               std::string refresh_token, int64_t updated_at);

  // Compact JSON, keys in declared order: {"v":1,"user_id":..,"refresh_token":..,"updated_at":..}
  std::string to_json() const;

  uint8_t v() const { return v_; }
  const std::string& user_id() const { return user_id_; }
  const std::string& refresh_token() const { return refresh_token_; }
  int64_t updated_at() const { return updated_at_; }

 private:
  SharedRecord(std::string user_id, std::string refresh_token, int64_t updated_at)
      : user_id_(std::move(user_id)),
        refresh_token_(std::move(refresh_token)),
        updated_at_(updated_at) {}

  uint8_t v_ = kRecordVersion;
  std::string user_id_;
  std::string refresh_token_;
  int64_t updated_at_ = 0;
};

// 1 to 64 bytes of A-Z a-z 0-9 _ -.
bool is_valid_user_id(std::string_view user_id);
// True when a byte lies outside A-Z a-z 0-9 + - . / = _ ~ (false for the empty text).
bool has_bad_token_char(std::string_view text);
// 16 to 4096 bytes, none outside the token character set.
bool is_valid_refresh_token(std::string_view token);

// Milliseconds since the Unix epoch from the wall clock.
int64_t now_ms();
// The same from 100-ns ticks since 1601; 0 for any time not after the Unix epoch.
int64_t ms_from_system_ticks(int64_t ticks);

}  // namespace velka::signin
