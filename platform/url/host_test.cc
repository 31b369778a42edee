#include "platform/url/host.h"

#include <gtest/gtest.h>

#include "platform/url/idna.h"
#include "platform/url/idna_uts46.h"
#include "platform/url/url_errors.h"

namespace velka::platform {
namespace {

TEST(Ipv4Parse, ReadsDecimalOctalAndHexParts) {
  struct Case {
    const char* input;
    uint32_t address;
  };
  const Case cases[] = {
      {"127.0.0.1", 0x7F000001},
      {"0x7f.1", 0x7F000001},
      {"0177.0.0.1", 0x7F000001},
      {"2130706433", 0x7F000001},
      {"1.2.3", 0x01020003},
      {"1.65536", 0x01010000},
      {"0x", 0},
      {"00", 0},
      {"1.2.3.4.", 0x01020304},
      {"4294967295", 0xFFFFFFFF},
      {"0xFFFFFFFF", 0xFFFFFFFF},
  };
  for (const Case& c : cases) {
    Result<uint32_t> address = ipv4_parse(c.input);
    ASSERT_TRUE(address.ok()) << c.input;
    EXPECT_EQ(*address, c.address) << c.input;
  }
  for (const char* bad : {"", "1..2", "09", "0x1g", "1.2.3.4.5", "256.1.1.1", "1.2.3.256",
                          "4294967296", "0x100000000", "99999999999999999999999"}) {
    EXPECT_FALSE(ipv4_parse(bad).ok()) << bad;
  }
  EXPECT_EQ(ipv4_serialize(0x7F000001), "127.0.0.1");
}

TEST(EndsInANumber, LooksOnlyAtTheLastLabel) {
  EXPECT_TRUE(ends_in_a_number("a.1"));
  EXPECT_TRUE(ends_in_a_number("a.1."));
  EXPECT_TRUE(ends_in_a_number("a.0x"));
  EXPECT_TRUE(ends_in_a_number("a.0XAB"));
  EXPECT_FALSE(ends_in_a_number("1.a"));
  EXPECT_FALSE(ends_in_a_number("a.0xg"));
  EXPECT_FALSE(ends_in_a_number("."));
  EXPECT_FALSE(ends_in_a_number(""));
}

TEST(Ipv6Serialize, CompressesTheFirstLongestZeroRun) {
  struct Case {
    Ipv6Address address;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, "::"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "::1"},
      {{1, 0, 0, 0, 0, 0, 0, 0}, "1::"},
      {{1, 0, 2, 3, 4, 5, 6, 7}, "1:0:2:3:4:5:6:7"},
      {{1, 0, 0, 2, 0, 0, 3, 4}, "1::2:0:0:3:4"},
      {{0, 0, 1, 0, 0, 0, 1, 0}, "0:0:1::1:0"},
      {{0xABCD, 0x0EF, 0, 0, 0, 0, 0, 0x10}, "abcd:ef::10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ipv6_serialize(c.address), c.text);
    Result<Ipv6Address> parsed = ipv6_parse(c.text);
    ASSERT_TRUE(parsed.ok()) << c.text;
    EXPECT_EQ(*parsed, c.address) << c.text;
  }
}

TEST(DomainToAscii, SkipsUts46ForAsciiAndAppliesTheNewerTable) {
  if (!url_detail::uts46_available()) GTEST_SKIP() << "no UTS #46 on this system";
  struct Case {
    const char* input;
    const char* output;
  };
  const Case cases[] = {
      {"Panel.Velka.Test", "panel.velka.test"},
      {"xn--a", "xn--a"},  // ASCII: never decoded, so never refused
      {"a..b.", "a..b."},
      {"-x.y-", "-x.y-"},
      {"fa\xC3\x9F.de", "xn--fa-hia.de"},
      {"\xE1\xBA\x9E.com", "xn--zca.com"},         // U+1E9E now maps to U+00DF, not "ss"
      {"\xD3\x80.com", "xn--s5a.com"},             // U+04C0, mapped since the 15.1 table
      {"look\xE1\xA0\x8Eout.net", "lookout.net"},  // U+180E, now ignored
      {"\xF0\xAF\xA1\xA8.com", "xn--snl.com"},     // U+2F868, the first CJK compatibility fix
  };
  for (const Case& c : cases) {
    Result<std::string> ascii = domain_to_ascii(c.input);
    ASSERT_TRUE(ascii.ok()) << c.input;
    EXPECT_EQ(*ascii, c.output);
  }
  // The last entry of the table, found by the same search.
  EXPECT_EQ(*domain_to_ascii("\xF0\xAF\xA6\xBF"), *domain_to_ascii("\xE4\x97\x97"));
  EXPECT_EQ(domain_to_ascii("").error().text, kUrlDomainToAscii);
  EXPECT_EQ(domain_to_ascii("a<b").error().text, kUrlDomainInvalidCodePoint);
  EXPECT_EQ(domain_to_ascii("\xEF\xBC\x9C").error().text, kUrlDomainInvalidCodePoint);  // ＜
  EXPECT_EQ(domain_to_ascii("xn--a.\xC3\x9F").error().text, kUrlDomainToAscii);
}

// Long domains reach ICU in pieces; the pieces must give the answer of the whole, above all for
// the bidi rule, which couples the labels: one right-to-left label anywhere makes every label
// answer to it.
TEST(DomainToAscii, GivesTheSameAnswerInPiecesAsWhole) {
  if (!url_detail::uts46_available()) GTEST_SKIP() << "no UTS #46 on this system";
  const char* domains[] = {
      "1a.\xD7\x90",  // rule broken by "1a", right-to-left label elsewhere
      "\xD7\x90.1a",
      "a.\xD7\x90.b",         // every label keeps the rule
      "xn--4db.1a.\xC3\xA9",  // the right-to-left label comes as Punycode
      "1a.b.c.\xC3\xA9.xn--4db",
      "\xD7\x90.a..b.",
      ".\xC3\xA9..\xC3\xA9.",
      "\xC3\xA9.xn--a.b",          // a bad Punycode label in one piece fails the whole
      "a\xE2\x80\x8D.b.\xC3\xA9",  // ZWJ without its context
      "\xD9\x8A\xD9\xA0.\xD9\xA1"
      "a",
      "\xD8\xA7\xDB\xB1.\xD8\xA7\xD9\xA1",  // Arabic with both kinds of digits
  };
  for (const char* domain : domains) {
    const Result<std::string> whole = url_detail::domain_to_ascii_in_chunks(domain, 4096);
    for (size_t chunk : {1, 2, 5}) {
      const Result<std::string> pieces = url_detail::domain_to_ascii_in_chunks(domain, chunk);
      ASSERT_EQ(pieces.ok(), whole.ok()) << domain << " in pieces of " << chunk;
      if (whole) {
        EXPECT_EQ(*pieces, *whole) << domain;
      }
    }
  }
  EXPECT_FALSE(url_detail::domain_to_ascii_in_chunks("1a.\xD7\x90", 1).ok());
  EXPECT_TRUE(url_detail::domain_to_ascii_in_chunks("a.\xD7\x90.b", 1).ok());
}

}  // namespace
}  // namespace velka::platform
