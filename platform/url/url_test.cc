#include "platform/url/url.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/url/idna_uts46.h"
#include "platform/url/url_errors.h"

namespace velka::platform {
namespace {

// Where the system has no UTS #46 (Windows without icu.dll, as under Wine) the cases that need
// it are skipped; the refusal itself is tested below.
#define SKIP_WITHOUT_UTS46()                                       \
  if (!url_detail::uts46_available()) {                            \
    GTEST_SKIP() << "no UTS #46 on this system (icu.dll missing)"; \
  }

// A domain that UTS #46 refuses, or that cannot be judged for lack of it.
std::string_view domain_refusal() {
  return url_detail::uts46_available() ? kUrlDomainToAscii : kUrlDomainToAsciiUnavailable;
}

std::optional<std::string> host_of(std::string_view input) {
  Result<Url> url = url_parse(input);
  EXPECT_TRUE(url.ok()) << input << ": " << (url ? "" : url.error().text);
  return url ? url_host(*url) : std::nullopt;
}

// The host text a host check compares: every way of spelling a host, or of hiding another one
// in the address, must come out as the engine reads it.
TEST(UrlHost, IsTheNormalisedHostTheEngineConnectsTo) {
  SKIP_WITHOUT_UTS46();
  struct Case {
    const char* input;
    std::optional<std::string> host;
  };
  const Case cases[] = {
      {"https://panel.velka.test/app/inventory?standalone=1&sv=1.0.0.14", "panel.velka.test"},
      {"https://PANEL.Velka.TEST:443/", "panel.velka.test"},
      {"https://%70anel.velka.test/", "panel.velka.test"},
      {"https://panel\xE3\x80\x82velka\xEF\xBC\x8Etest/", "panel.velka.test"},  // 。 and ．
      {"https://panel.velka.test./", "panel.velka.test."},
      {"https://panel.velka.test@evil.test/", "evil.test"},
      {"https://panel.velka.test:443@evil.test/", "evil.test"},
      {"https://evil.test\\@panel.velka.test/", "evil.test"},
      {"https://evil.test#@panel.velka.test/", "evil.test"},
      {"https://evil.test?@panel.velka.test/", "evil.test"},
      {"https://evil.test/@panel.velka.test/", "evil.test"},
      {"https://panel.velka.test%2eevil.test/", "panel.velka.test.evil.test"},
      {"https:\\\\panel.velka.test/", "panel.velka.test"},
      {"https:panel.velka.test/", "panel.velka.test"},
      {"  https://pan\tel.velka.te\nst/ \x01", "panel.velka.test"},
      {"https://B\xC3\xBC"
       "cher.example/",
       "xn--bcher-kva.example"},
      {"https://0x7f.1/", "127.0.0.1"},
      {"https://2130706433/", "127.0.0.1"},
      {"https://0177.0.0.1/", "127.0.0.1"},
      {"https://[0:0::1]/", "[::1]"},
      {"https://[::FFFF:127.0.0.1]/", "[::ffff:7f00:1]"},
      {"file:///etc/passwd", ""},
      {"file://localhost/etc/passwd", ""},
      {"sc://Opaque.Host/p", "Opaque.Host"},
      {"sc://", ""},
      {"mailto:someone@panel.velka.test", std::nullopt},
      {"sc:/no/host", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(host_of(c.input), c.host) << c.input;
}

TEST(UrlParse, FailsWithTheNameOfTheValidationError) {
  SKIP_WITHOUT_UTS46();
  struct Case {
    const char* input;
    std::string_view error;
  };
  const Case cases[] = {
      {"", kUrlMissingSchemeNonRelative},
      {"panel.velka.test/app", kUrlMissingSchemeNonRelative},
      {"https://", kUrlHostMissing},
      {"https://user@/", kUrlHostMissing},
      {"https://:443/", kUrlHostMissing},
      {"https://h:65536/", kUrlPortOutOfRange},
      {"https://h:99999999999999999999/", kUrlPortOutOfRange},
      {"https://h:8x/", kUrlPortInvalid},
      {"https://a b/", kUrlDomainInvalidCodePoint},
      {"https://a%00b/", kUrlDomainInvalidCodePoint},
      {"https://%/", kUrlDomainInvalidCodePoint},
      {"https://\xC2\xAD/", kUrlDomainToAscii},        // soft hyphen alone maps to nothing
      {"https://\xFF/", kUrlDomainToAscii},            // read as U+FFFD
      {"https://xn--a.\xC3\x9F/", kUrlDomainToAscii},  // not ASCII, so the xn-- is checked
      {"https://\xD9\x8A"
       "a/",
       kUrlDomainToAscii},  // bidi rule
      {"https://[::1/", kUrlIpv6Unclosed},
      {"https://[:1]/", kUrlIpv6InvalidCompression},
      {"https://[1::2::3]/", kUrlIpv6MultipleCompression},
      {"https://[1:2:3:4:5:6:7:8:9]/", kUrlIpv6TooManyPieces},
      {"https://[1:2]/", kUrlIpv6TooFewPieces},
      {"https://[1:g::]/", kUrlIpv6InvalidCodePoint},
      {"https://[::1.2.3]/", kUrlIpv4InIpv6TooFewParts},
      {"https://[::1.2.3.256]/", kUrlIpv4InIpv6OutOfRangePart},
      {"https://[::01.2.3.4]/", kUrlIpv4InIpv6InvalidCodePoint},
      {"https://[1:2:3:4:5:6:7:1.2.3.4]/", kUrlIpv4InIpv6TooManyPieces},
      {"https://1.2.3.4.5/", kUrlIpv4TooManyParts},
      {"https://256.256.256.256/", kUrlIpv4OutOfRangePart},
      {"https://4294967296/", kUrlIpv4OutOfRangePart},
      {"https://foo.09/", kUrlIpv4NonNumericPart},
      {"sc://a b/", kUrlHostInvalidCodePoint},
      {"sc://a[b/", kUrlHostInvalidCodePoint},
  };
  for (const Case& c : cases) {
    Result<Url> url = url_parse(c.input);
    ASSERT_FALSE(url.ok()) << c.input << " parsed as " << url_string(*url);
    EXPECT_EQ(url.error().text, c.error) << c.input;
  }
}

TEST(UrlParse, RelativeReferenceNeedsABase) {
  Result<Url> base = url_parse("https://panel.velka.test/app/inventory?x=1#top");
  ASSERT_TRUE(base.ok());
  struct Case {
    const char* input;
    const char* href;
  };
  const Case cases[] = {
      {"settings", "https://panel.velka.test/app/settings"},
      {"../../../x", "https://panel.velka.test/x"},
      {"?y=2", "https://panel.velka.test/app/inventory?y=2"},
      {"#end", "https://panel.velka.test/app/inventory?x=1#end"},
      {"//evil.test/p", "https://evil.test/p"},
      {"/\\evil.test/p", "https://evil.test/p"},
      {"https:other", "https://panel.velka.test/app/other"},
      {"http:other", "http://other/"},
  };
  for (const Case& c : cases) {
    Result<Url> url = url_parse(c.input, &*base);
    ASSERT_TRUE(url.ok()) << c.input;
    EXPECT_EQ(url_string(*url), c.href) << c.input;
  }
  EXPECT_FALSE(url_parse("settings").ok());
}

TEST(UrlGetters, GiveEachComponentAsTheUrlApiDoes) {
  Result<Url> url = url_parse("HTTPS://us%65r:p@ss@Host.test:8443/a/./b/../c?q=1 2#frag ment");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url_string(*url), "https://us%65r:p%40ss@host.test:8443/a/c?q=1%202#frag%20ment");
  EXPECT_EQ(url_scheme(*url), "https");
  EXPECT_EQ(url_username(*url), "us%65r");
  EXPECT_EQ(url_password(*url), "p%40ss");
  EXPECT_EQ(url_host(*url), "host.test");
  EXPECT_EQ(url_port(*url), 8443);
  EXPECT_EQ(url_pathname(*url), "/a/c");
  EXPECT_EQ(url_search(*url), "?q=1%202");
  EXPECT_EQ(url_hash(*url), "#frag%20ment");

  // An empty query or fragment reads as "" but stays in the href.
  Result<Url> empty = url_parse("https://h/p?#");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(url_search(*empty), "");
  EXPECT_EQ(url_hash(*empty), "");
  EXPECT_EQ(url_string(*empty), "https://h/p?#");
  EXPECT_EQ(url_port(*empty), std::nullopt);

  Result<Url> opaque = url_parse("data:text/plain,hi there");
  ASSERT_TRUE(opaque.ok());
  EXPECT_EQ(url_pathname(*opaque), "text/plain,hi there");
  EXPECT_EQ(url_host(*opaque), std::nullopt);
}

TEST(UrlOrigin, IsATupleOnlyForTheWebSchemes) {
  struct Case {
    const char* input;
    const char* origin;
  };
  const Case cases[] = {
      {"https://panel.velka.test/app/inventory", "https://panel.velka.test"},
      {"https://panel.velka.test:443/", "https://panel.velka.test"},
      {"https://user:pw@panel.velka.test:8443/", "https://panel.velka.test:8443"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"ws://h/", "ws://h"},
      {"wss://h:443/", "wss://h"},
      {"ftp://h:21/", "ftp://h"},
      {"blob:https://panel.velka.test/0d2c", "https://panel.velka.test"},
      {"blob:ftp://h/", "null"},
      {"blob:blob:https://h/", "null"},
      {"blob:not a url", "null"},
      {"file:///home/x", "null"},
      {"data:text/html,x", "null"},
      {"about:blank", "null"},
      {"sc://h/", "null"},
  };
  for (const Case& c : cases) {
    Result<Url> url = url_parse(c.input);
    ASSERT_TRUE(url.ok()) << c.input;
    EXPECT_EQ(url_origin(*url).serialize(), c.origin) << c.input;
  }
}

TEST(UrlOrigin, OpaqueOriginsAreNeverTheSameOrigin) {
  auto origin = [](const char* input) { return url_origin(*url_parse(input)); };
  EXPECT_TRUE(same_origin(origin("https://h/a"), origin("https://H:443/b?c")));
  EXPECT_FALSE(same_origin(origin("https://h/"), origin("https://h:8443/")));
  EXPECT_FALSE(same_origin(origin("https://h/"), origin("http://h/")));
  EXPECT_FALSE(same_origin(origin("https://h/"), origin("wss://h/")));
  const UrlOrigin data = origin("data:,x");
  EXPECT_TRUE(data.opaque);
  EXPECT_FALSE(same_origin(data, data));
}

// Serializing and parsing again must give the same URL, or a host check on the serialization
// could judge a different address than the one loaded.
void expect_reparses_to_itself(std::string_view input, const Url* base = nullptr) {
  Result<Url> url = url_parse(input, base);
  if (!url) return;
  const std::string href = url_string(*url);
  Result<Url> again = url_parse(href);
  ASSERT_TRUE(again.ok()) << "href <" << href << "> of <" << input << "> does not parse";
  EXPECT_EQ(url_string(*again), href) << "input <" << input << ">";
}

TEST(UrlRobustness, EveryByteInEveryComponentParsesOrFailsCleanly) {
  const std::vector<std::string> templates = {
      "https://h/%", "https://%/", "https://u%@h/",  "https://h:%/", "https://h/?%", "https://h/#%",
      "sc://%/",     "sc:%",       "sc:/%",          "file:///%",    "file://%/",    "https://[%]/",
      "%",           "%://h/",     "https://h/%/..", "file:%:/x",
  };
  Result<Url> base = url_parse("https://base.test/dir/file?q#f");
  ASSERT_TRUE(base.ok());
  for (const std::string& t : templates) {
    for (int b = 0; b < 256; ++b) {
      std::string input = t;
      input.replace(input.find('%'), 1, std::string(1, static_cast<char>(b)));
      expect_reparses_to_itself(input);
      expect_reparses_to_itself(input, &*base);
    }
  }
}

TEST(UrlRobustness, IllFormedUtf8IsReadAsReplacementCharacters) {
  struct Case {
    const char* input;
    const char* href;
  };
  const Case cases[] = {
      {"https://h/\xFF", "https://h/%EF%BF%BD"},
      {"https://h/\xED\xA0\x80", "https://h/%EF%BF%BD%EF%BF%BD%EF%BF%BD"},  // a surrogate
      {"https://h/\xF0\x9F\x98", "https://h/%EF%BF%BD"},                    // cut short
      {"https://h/?\xC3(", "https://h/?%EF%BF%BD("},
      {"https://h/#\xC0\xAF", "https://h/#%EF%BF%BD%EF%BF%BD"},  // overlong
      {"sc:\x80", "sc:%EF%BF%BD"},
      {"https://u\xFE@h/", "https://u%EF%BF%BD@h/"},
  };
  for (const Case& c : cases) {
    Result<Url> url = url_parse(c.input);
    ASSERT_TRUE(url.ok()) << c.href;
    EXPECT_EQ(url_string(*url), c.href);
  }
  EXPECT_EQ(url_parse("https://h%C3/").error().text, domain_refusal());
  EXPECT_EQ(url_parse("https://h\xC3/").error().text, domain_refusal());
}

// Without UTS #46 a non-ASCII domain is never let through unchecked, while ASCII domains,
// xn-- labels included, need none of it.
TEST(UrlHost, NonAsciiDomainsFailClosedWithoutUts46) {
  if (url_detail::uts46_available()) {
    EXPECT_EQ(*url_host(*url_parse("https://b\xC3\xBC"
                                   "cher.example/")),
              "xn--bcher-kva.example");
    return;
  }
  for (const char* input : {"https://b\xC3\xBC"
                            "cher.example/",
                            "https://%C3%A9.test/", "https://panel\xE3\x80\x82velka.test/"}) {
    Result<Url> url = url_parse(input);
    ASSERT_FALSE(url.ok()) << input;
    EXPECT_EQ(url.error().text, kUrlDomainToAsciiUnavailable) << input;
  }
  EXPECT_EQ(*url_host(*url_parse("https://XN--bcher-kva.Example/")), "xn--bcher-kva.example");
  EXPECT_EQ(*url_host(*url_parse("https://panel.velka.test:8443/x")), "panel.velka.test");
}

std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

TEST(UrlRobustness, MegabyteInputsParse) {
  const size_t mb = 1 << 20;
  struct Case {
    std::string input;
    bool parses;
  };
  const std::vector<Case> cases = {
      {"https://h/" + repeat("a", mb), true},
      {"https://h/" + repeat("%", mb), true},
      {"https://h/" + repeat("../", mb / 3), true},
      {"https://h/" + repeat("/", mb), true},
      {"https://h/?" + repeat("\xC3\xA9", mb / 2), true},
      {"https://h/#" + repeat(" ", mb), true},
      {"https://" + repeat("@", mb) + "h/", true},
      {"https://" + repeat(":", mb) + "@h/", true},
      {"https://" + repeat("a", mb) + "/", true},  // no DNS length limit
      {"https://" + repeat("\xC3\xA9.", mb / 3) + "/", url_detail::uts46_available()},
      // ICU encodes no Punycode label past 1000 code points; the engine shares that limit.
      {"https://" + repeat("\xC3\xA9", mb / 2) + "/", false},
      {"https://h:" + repeat("0", mb) + "1/", true},
      {"https://[" + repeat("1:", mb / 2) + "]/", false},
      {"https://[" + repeat(":", mb) + "]/", false},
      {"sc:" + repeat(" ", mb) + "?", true},
      {"sc://" + repeat("x", mb) + "/", true},
      {repeat("\t", mb), false},
      {repeat("\xFF", mb), false},
      {"file:" + repeat("/C|", mb / 3), true},
  };
  for (const Case& c : cases) {
    Result<Url> url = url_parse(c.input);
    EXPECT_EQ(url.ok(), c.parses) << c.input.substr(0, 40);
    if (url) {
      const std::string href = url_string(*url);
      EXPECT_EQ(url_string(*url_parse(href)), href) << c.input.substr(0, 40);
    }
  }
}

TEST(UrlRobustness, HostsOfThousandsOfLabelsParse) {
  Result<Url> ascii = url_parse("https://" + repeat("a.", 50000) + "test/");
  ASSERT_TRUE(ascii.ok());
  EXPECT_EQ(url_host(*ascii)->size(), 100004u);

  if (url_detail::uts46_available()) {
    Result<Url> idn = url_parse("https://" + repeat("\xC3\xA9.", 20000) + "test/");
    ASSERT_TRUE(idn.ok());
    EXPECT_EQ(url_host(*idn)->substr(0, 11), "xn--9ca.xn-");
  }

  EXPECT_EQ(url_parse("https://" + repeat("1.", 50000) + "1/").error().text, kUrlIpv4TooManyParts);
  // Empty labels are allowed, and a last label that is empty is no number.
  Result<Url> dots = url_parse("https://" + repeat(".", 50000) + "/");
  ASSERT_TRUE(dots.ok());
  EXPECT_EQ(url_host(*dots), repeat(".", 50000));
}

}  // namespace
}  // namespace velka::platform
