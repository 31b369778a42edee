/*
 * Checks the bounds of the shared record, its JSON text and the conversion of clock ticks. The
 * tables try each length limit at its edge and one step beyond. Where the time must be known, the
 * records are made by validated(), because create() takes it from the clock.
 */
#include "shared-signin/src/shared_record.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/os/clock.h"
#include "shared-signin/src/vault_names.h"

namespace velka::signin {
namespace {

// Exactly the minimum token length, so tests about other fields cannot fail on the token.
const std::string kToken16 = "abcdefghijklmnop";

TEST(SharedRecordCreate, UserIdBounds) {
  struct Case {
    std::string user_id;
    bool ok;
  };
  // The last case passes its length, 3, explicitly; without it the string would end at the NUL and
  // be the valid id "a".
  const Case cases[] = {
      {"u", true},          {std::string(64, 'a'), true},  {"Az09_-", true},
      {"", false},          {std::string(65, 'a'), false}, {"user.name", false},
      {"user name", false}, {"us\xc3\xa9r", false},        {std::string("a\0b", 3), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedRecord::create(c.user_id, kToken16).has_value(), c.ok) << c.user_id;
  }
}

TEST(SharedRecordCreate, RefreshTokenBounds) {
  struct Case {
    std::string token;
    bool ok;
  };
  // The refused tokens with a bad character are all sixteen bytes long, so the character and not
  // the length decides. In the last one the two bytes of the accented letter make up the count.
  const Case cases[] = {
      {std::string(16, 'x'), true},      {std::string(4096, 'x'), true},
      {"AZaz09+-./=_~AZaz", true},       {std::string(15, 'x'), false},
      {std::string(4097, 'x'), false},   {"abcdefghijklmno%", false},
      {"abcdefghijklmno:", false},       {"abcdefghijklmno ", false},
      {"abcdefghijklmno\"", false},      {"abcdefghijklmno\\", false},
      {"abcdefghijklmn\xc3\xa9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharedRecord::create("user", c.token).has_value(), c.ok) << c.token;
  }
}

TEST(SharedRecordCreate, FillsVersionAndTime) {
  // The record's time is not known beforehand, so it is held between two readings of the same
  // clock.
  const int64_t before = now_ms();
  auto record = SharedRecord::create("user-1", kToken16);
  const int64_t after = now_ms();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->v(), 1);
  EXPECT_EQ(record->user_id(), "user-1");
  EXPECT_EQ(record->refresh_token(), kToken16);
  EXPECT_GE(record->updated_at(), before);
  EXPECT_LE(record->updated_at(), after);
}

TEST(SharedRecordValidated, ChecksVersionThenTexts) {
  EXPECT_TRUE(SharedRecord::validated(1, "u", kToken16, -5));
  // A time before the epoch is kept as given; validated() puts no bound on it.
  EXPECT_EQ(SharedRecord::validated(1, "u", kToken16, -5)->updated_at(), -5);
  EXPECT_FALSE(SharedRecord::validated(0, "u", kToken16, 0));
  EXPECT_FALSE(SharedRecord::validated(2, "u", kToken16, 0));
  EXPECT_FALSE(SharedRecord::validated(1, "", kToken16, 0));
  EXPECT_FALSE(SharedRecord::validated(1, "u", "short", 0));
}

TEST(SharedRecordToJson, DeclaredOrderCompactPlainSlash) {
  // The token holds all seven permitted punctuation characters, which must come out unescaped, the
  // slash included.
  auto record = SharedRecord::validated(1, "u_1", "a/b+c=d~e.f_g-h012", 1700000000123);
  ASSERT_TRUE(record);
  EXPECT_EQ(
      record->to_json(),
      R"({"v":1,"user_id":"u_1","refresh_token":"a/b+c=d~e.f_g-h012","updated_at":1700000000123})");
  auto negative = SharedRecord::validated(1, "u", kToken16, -42);
  EXPECT_EQ(negative->to_json(),
            R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":-42})");
}

TEST(SharedRecordToJson, FixedPartIs53Characters) {
  auto record = SharedRecord::validated(1, "u", kToken16, 7);
  // One character of user id, sixteen of token and one digit of time on top of the fixed part make
  // 71.
  EXPECT_EQ(record->to_json().size(), 53u + 1 + 16 + 1);
}

TEST(HasBadTokenChar, Table) {
  EXPECT_FALSE(has_bad_token_char(""));
  EXPECT_FALSE(has_bad_token_char("AZaz09+-./=_~"));
  // Includes the bytes on either side of the ASCII limit, 7f and 80, and "a,b", where the bad byte
  // is not the first.
  for (const char* bad : {"%", ":", " ", "\"", "\\", "\x7f", "\x80", "\n", "a,b", "*"}) {
    EXPECT_TRUE(has_bad_token_char(bad)) << bad;
  }
}

TEST(NowMs, FromSystemTicks) {
  EXPECT_EQ(ms_from_system_ticks(platform::kUnixEpochTicks), 0);
  EXPECT_EQ(ms_from_system_ticks(platform::kUnixEpochTicks - 1), 0);
  EXPECT_EQ(ms_from_system_ticks(0), 0);
  EXPECT_EQ(ms_from_system_ticks(-1000), 0);
  // One tick short of a millisecond still gives 0, as the division rounds down.
  EXPECT_EQ(ms_from_system_ticks(platform::kUnixEpochTicks + 9'999), 0);
  EXPECT_EQ(ms_from_system_ticks(platform::kUnixEpochTicks + 10'000), 1);
  EXPECT_EQ(ms_from_system_ticks(platform::kUnixEpochTicks + 12'345'678), 1234);
  // A plausibility check on the real clock: this value falls in September 2020.
  EXPECT_GT(now_ms(), 1'600'000'000'000);
}

TEST(VaultNames, ServiceAndAccount) {
  const VaultNames names = vault_names();
  EXPECT_EQ(names.account, "shared");
  // The service name is set by the build, so the test can only ask that it is not empty.
  EXPECT_FALSE(names.service.empty());
}

}  // namespace
}  // namespace velka::signin
