// The store-independent rules; the store itself is tested against a real Secret Service in
// tests/e2e/vault.
#include "platform/vault/credential_store.h"

#include <gtest/gtest.h>

namespace velka::platform {
namespace {

TEST(Utf16ByteLength, CountsUnitsAndRefusesBrokenUtf8) {
  struct Case {
    std::string text;
    std::optional<std::size_t> bytes;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 6},
      {"\xC3\xA9", 2},              // é: one unit
      {"\xE2\x82\xAC", 2},          // €: one unit
      {"\xF0\x9F\x98\x80", 4},      // an emoji: a surrogate pair
      {std::string("a\0b", 3), 6},  // NUL is a character like any other
      {"\xC3", std::nullopt},       // cut short
      {"\xC0\xAF", std::nullopt},   // overlong
      {"\xE0\x80\xAF", std::nullopt},
      {"\xED\xA0\x80", std::nullopt},      // a surrogate
      {"\xF4\x90\x80\x80", std::nullopt},  // past U+10FFFF
      {"\xFF", std::nullopt},
      {"\x80", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(utf16_byte_length(c.text), c.bytes) << c.text;
}

TEST(OpenCredential, DescribesTheGenericCredential) {
  const auto entry = open_credential("velka.test.desktop", "shared");
  ASSERT_TRUE(entry.ok());
  EXPECT_EQ(entry->service, "velka.test.desktop");
  EXPECT_EQ(entry->account, "shared");
  EXPECT_EQ(entry->target_name, "shared.velka.test.desktop");
  EXPECT_EQ(entry->user_name, "shared");
  EXPECT_FALSE(entry->comment.empty());
}

TEST(OpenCredential, RefusesNamesTheStoreCannotHold) {
  EXPECT_FALSE(open_credential("", "shared").ok());
  EXPECT_FALSE(open_credential("svc", "").ok());
  EXPECT_FALSE(open_credential(std::string("s\0c", 3), "shared").ok());
  EXPECT_FALSE(open_credential("svc", "\xFF").ok());
  EXPECT_FALSE(open_credential("svc", std::string(514, 'a')).ok());
  EXPECT_TRUE(open_credential("svc", std::string(513, 'a')).ok());
  EXPECT_FALSE(open_credential(std::string(32767, 's'), "shared").ok());
}

}  // namespace
}  // namespace velka::platform
