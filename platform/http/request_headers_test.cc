/*
 * Pins down which bytes a header value may hold and exactly which lines, in which order, a request
 * gets for each mix of content type and authorization tried here.
 */
#include "platform/http/request_headers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velka::platform {
namespace {

using ::testing::ElementsAre;

TEST(HeaderValue, RefusesLineBreaksAndControlBytes) {
  struct Case {
    std::string value;
    bool sendable;
  };
  // The NUL case passes its length, 8, because a string built from the bare literal would end at
  // "nul" and count as sendable.
  const Case cases[] = {
      {"abc.DEF-123_~+/=", true},
      {"", true},
      {"with\ttab", true},
      {"with space", true},
      {"caf\xC3\xA9", true},  // bytes above 127 are opaque to HTTP
      {"line\nbreak", false},
      {"carriage\rreturn", false},
      {std::string("nul\0byte", 8), false},
      {"\x1f", false},
      {"del\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_sendable_header_value(c.value), c.sendable) << c.value;
}

TEST(HeaderLines, CarryAcceptContentTypeAuthorizationAndNoExpect) {
  EXPECT_THAT(request_header_lines("application/json", "Bearer tok"),
              ElementsAre("Accept: */*", "Content-Type: application/json",
                          "Authorization: Bearer tok", "Expect:"));
  // An empty argument drops its whole line, while the bare "Expect:" stays in every case.
  EXPECT_THAT(request_header_lines("application/json", ""),
              ElementsAre("Accept: */*", "Content-Type: application/json", "Expect:"));
  EXPECT_THAT(request_header_lines("", ""), ElementsAre("Accept: */*", "Expect:"));
}

}  // namespace
}  // namespace velka::platform
