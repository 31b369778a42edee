/*
 * Checks the encoding against known results, the form of generated keys and the comparison of
 * equal, differing and shorter texts.
 */
#include "platform/webview/invoke_key.h"

#include <gtest/gtest.h>

#include <set>

namespace velka::platform::webview_detail {
namespace {

TEST(InvokeKey, Z85MatchesItsReferenceVector) {
  // The reference vector of the Z85 definition: 86 4F D2 6F B5 59 F7 5B -> "HelloWorld".
  EXPECT_EQ(z85_encode(std::string("\x86\x4f\xd2\x6f\xb5\x59\xf7\x5b", 8)), "HelloWorld");
  // Zero still takes all five digits, so the length depends only on the input size.
  EXPECT_EQ(z85_encode(std::string(4, '\0')), "00000");
}

TEST(InvokeKey, TwentyCharactersSafeInAStringLiteralAndFreshEachTime) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    auto key = make_invoke_key();
    ASSERT_TRUE(key.ok());
    ASSERT_EQ(key->size(), kInvokeKeyLength);
    EXPECT_EQ(key->find_first_of("\"'\\`\n"), std::string::npos) << *key;
    seen.insert(*key);
  }
  // With 128 random bits a repeat among 64 keys is practically impossible.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(InvokeKey, KeysEqualNeedsEveryByte) {
  EXPECT_TRUE(keys_equal("abcdefghij0123456789", "abcdefghij0123456789"));
  // The difference sits in the last byte, where a comparison of a prefix would miss it.
  EXPECT_FALSE(keys_equal("abcdefghij0123456789", "abcdefghij012345678X"));
  EXPECT_FALSE(keys_equal("abcdefghij0123456789", "abcdefghij012345678"));
  EXPECT_FALSE(keys_equal("", "a"));
}

}  // namespace
}  // namespace velka::platform::webview_detail
