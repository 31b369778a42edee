/*
 * Tests UTF-8 repair through utf8_lossy and is_valid_utf8, and form encoding in both directions,
 * against literal expected values.
 */
#include "platform/os/text.h"

#include <gtest/gtest.h>

#include "platform/url/form_urlencoded.h"

namespace velka::platform {
namespace {

constexpr const char* kR = "\xEF\xBF\xBD";

TEST(Utf8Repair, ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string input;
    std::string output;
  };
  const std::string r = kR;
  // One literal is split before "A" because a hex escape takes in every hex digit that follows,
  // and A is one.
  const Case cases[] = {
      {"abc", "abc"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xFF", r},
      {"\x80\x80", r + r},
      {"\xC0\xAF", r + r},                  // overlong: C0 is never a lead byte
      {"\xE0\x80\xAF", r + r + r},          // overlong three-byte form
      {"\xED\xA0\x80", r + r + r},          // surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},  // past U+10FFFF
      {"\xF0\x9F\x98", r},                  // cut short at the end
      {"\xF0\x9F\x98"
       "A",
       r + "A"},  // cut short before ASCII
      {"\xE2\x82\xE2\x82\xAC", r + "\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_lossy(c.input), c.output);
    // Valid input is exactly the input that repair leaves unchanged, so one table serves both
    // functions.
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.output);
  }
}

TEST(FormUrlencoded, ParsesAndSerializesPairs) {
  const FormPairs pairs = form_urlencoded_parse("a=b&&c=d+e&f&=g&h=%zz&i=%C3&j=1=2");
  const FormPairs expected = {{"a", "b"},   {"c", "d e"}, {"f", ""},   {"", "g"},
                              {"h", "%zz"}, {"i", kR},    {"j", "1=2"}};
  EXPECT_EQ(pairs, expected);
  // The round trip normalises rather than restores: the empty piece in "&&" is gone, "f" returns
  // as "f=", the literal "%zz" has its percent sign escaped, and the second "=" of "j=1=2" becomes
  // %3D.
  EXPECT_EQ(form_urlencoded_serialize(pairs), "a=b&c=d+e&f=&=g&h=%25zz&i=%EF%BF%BD&j=1%3D2");
  EXPECT_EQ(form_urlencoded_serialize({{"~*-._", "!'()"}}), "%7E*-._=%21%27%28%29");
}

}  // namespace
}  // namespace velka::platform
