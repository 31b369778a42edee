/*
 * Tests the UTF-8, white space and hexadecimal helpers, largely with tables of inputs and expected
 * results. The byte sequences are spelled as escapes, so the cases don't depend on the encoding of
 * the source.
 */
#include "platform/os/text.h"

#include <gtest/gtest.h>

namespace velka::platform {
namespace {

TEST(Utf8, ValidationTable) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xD8\xA7\xD9\x86\xD8\xA8\xD8\xA7\xD8\xB1", true},  // Persian
      {"\xF0\x9F\x98\x80", true},                          // U+1F600
      {"\xC0\xAF", false},                                 // overlong
      {"\xE0\x80\xAF", false},                             // overlong, three bytes
      {"\xED\xA0\x80", false},                             // a surrogate
      {"\xF4\x90\x80\x80", false},                         // above U+10FFFF
      {"\xE2\x82", false},                                 // cut short
      {"\x80", false},                                     // a lone continuation byte
      {"ok\xFF", false},
  };
  // The bytes are printed on failure, since the loop would not otherwise tell which case broke.
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
}

TEST(Utf8, LossyReplacesEachMaximalInvalidSubpart) {
  // The literal is split because a hexadecimal escape takes in each hex digit that follows:
  // "\xFFb" would be read as one escape.
  EXPECT_EQ(utf8_lossy("a\xFF"
                       "b"),
            "a\xEF\xBF\xBD"
            "b");
  // E2 82 is the start of a valid three-byte sequence cut short: one replacement, not two.
  EXPECT_EQ(utf8_lossy("\xE2\x82"
                       "x"),
            "\xEF\xBF\xBD"
            "x");
  // C0 can't begin a sequence and AF can't stand alone, so each is a subpart of its own and gets
  // its own replacement.
  EXPECT_EQ(utf8_lossy("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(utf8_lossy("\xE2\x82\xAC"), "\xE2\x82\xAC");
}

// The values sit at edges of the encoded lengths: 0x7F is the last one-byte code point, 0x80 the
// first of two bytes, 0x10FFFF the last of four.
TEST(Utf8, AppendEncodesEachLength) {
  struct Case {
    char32_t cp;
    std::string bytes;
  } cases[] = {{0x41, "A"},
               {0x7F, "\x7F"},
               {0x80, "\xC2\x80"},
               {0x6A9, "\xDA\xA9"},
               {0xFFFD, "\xEF\xBF\xBD"},
               {0x1F600, "\xF0\x9F\x98\x80"},
               {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
  for (const auto& c : cases) {
    // Starting from "x" shows that the bytes are appended and the existing text is kept.
    std::string out = "x";
    append_utf8(out, c.cp);
    EXPECT_EQ(out, "x" + c.bytes) << static_cast<uint32_t>(c.cp);
  }
}

TEST(WhiteSpace, AllTwentyFiveCodePoints) {
  const char32_t expected[] = {0x9,    0xA,    0xB,    0xC,    0xD,    0x20,   0x85,
                               0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                               0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                               0x2029, 0x202F, 0x205F, 0x3000};
  int count = 0;
  // The count catches extra code points below 0x11000, and the loop over `expected` catches absent
  // ones. With 25 found and 25 distinct ones confirmed, the two sets are equal in that range.
  for (char32_t c = 0; c < 0x11000; ++c) count += is_unicode_white_space(c) ? 1 : 0;
  EXPECT_EQ(count, 25);
  for (char32_t c : expected)
    EXPECT_TRUE(is_unicode_white_space(c)) << std::hex << static_cast<uint32_t>(c);
  // Not white space: the byte-order mark, zero-width space, Mongolian vowel separator.
  for (char32_t c : {0xFEFF, 0x200B, 0x180E}) EXPECT_FALSE(is_unicode_white_space(c));
}

// Covers empty and all-white input, white space of one, two and three bytes at either end, and an
// inner space that must stay.
TEST(WhiteSpace, TrimTable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  42\n", "42"},
      {"\xE3\x80\x80"
       "x\xC2\x85",
       "x"},  // ideographic space, NEL
      {"\xE2\x80\xA8"
       "a b\xE2\x80\xAF",
       "a b"},  // line separator, narrow nbsp
      {"\xEF\xBB\xBF"
       "7",
       "\xEF\xBB\xBF"
       "7"},  // a BOM stays
      {"\xC2\xA0\xC2\xA0", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim_unicode_white_space(c.in), c.out) << c.in;
}

TEST(Hex, EachByteAsTwoLowerCaseDigits) {
  EXPECT_EQ(hex_lower(""), "");
  // The length is given because the first byte is NUL, where a plain C string would end. 09 checks
  // that the leading zero is kept; 80, ab and ff have the top bit set.
  EXPECT_EQ(hex_lower(std::string("\x00\x09\x7f\x80\xab\xff", 6)), "00097f80abff");
}

}  // namespace
}  // namespace velka::platform
