#include "config/package_info.h"

#include <gtest/gtest.h>

namespace velka::config {
namespace {

TEST(SemVerTest, ParsesTheThreeNumbersAndOptionalParts) {
  struct Case {
    const char* text;
    SemVer want;
  } cases[] = {
      {"1.0.0", {1, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-rc.1", {1, 2, 3, "rc.1", ""}},
      {"1.2.3+build.7", {1, 2, 3, "", "build.7"}},
      {"1.2.3-beta+exp-sha", {1, 2, 3, "beta", "exp-sha"}},
  };
  for (const auto& c : cases) {
    auto got = parse_semver(c.text);
    ASSERT_TRUE(got) << c.text;
    EXPECT_EQ(*got, c.want) << c.text;
  }
}

TEST(SemVerTest, RejectsMalformedVersions) {
  for (const char* text :
       {"", "1", "1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0+", "1..0", "v1.0.0", "1.0.0-rc..1",
        "1.0.0 ", "-1.0.0", "1.0.x", "18446744073709551616.0.0"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

}  // namespace
}  // namespace velka::config
