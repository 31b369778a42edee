/*
 * Checks the encoder byte by byte and the joined address as a whole, and holds the build's origin
 * to the form that joining a path to it needs.
 */
#include "shared-signin/src/net/session_url.h"

#include <gtest/gtest.h>

#include "shared-signin/src/net/signin_client.h"

namespace velka::signin {
namespace {

TEST(PercentEncode, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct Case {
    // std::string rather than a C string, since one case has a NUL byte that would end the text
    // early.
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"", ""},
      {"azAZ09-._~", "azAZ09-._~"},
      {"a+b", "a%2Bb"},
      {" /?#&=%", "%20%2F%3F%23%26%3D%25"},
      {"\xC3\xA9", "%C3%A9"},
      {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
      {"\r\n", "%0D%0A"},
  };
  for (const Case& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

TEST(SessionUrl, JoinsOriginTicketAndNextPath) {
  const std::string url = session_url("tick+et/1", "/app/inventory?standalone=1");
  EXPECT_EQ(url,
            std::string(PLATFORM_ORIGIN) +
                "/api/sso/session?ticket=tick%2Bet%2F1&next=%2Fapp%2Finventory%3Fstandalone%3D1");
  EXPECT_EQ(session_url("", "/"),
            std::string(PLATFORM_ORIGIN) + "/api/sso/session?ticket=&next=%2F");
}

TEST(PlatformOrigin, IsAnHttpsOriginWithoutPathOrPort) {
  const std::string_view origin = PLATFORM_ORIGIN;
  // Must stop here on failure: substr(8) below throws when the origin is shorter than 8
  // characters.
  ASSERT_EQ(origin.substr(0, 8), "https://");
  const std::string_view host = origin.substr(8);
  EXPECT_FALSE(host.empty());
  EXPECT_EQ(host.find_first_of("/:?#"), std::string_view::npos);
}

}  // namespace
}  // namespace velka::signin
