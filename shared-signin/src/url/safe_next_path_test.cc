/*
 * Runs safe_next_path over a table of start addresses and checks each result twice. It must first
 * equal the expected text; then it is resolved against PLATFORM_ORIGIN with the URL parser, and
 * the origin of the outcome must still be the platform's. The second check does not rely on the
 * table being right: a row that expected a path naming another host would fail there.
 */
#include "shared-signin/src/url/safe_next_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/url/url.h"
#include "shared-signin/src/net/signin_client.h"

namespace velka::signin {
namespace {

TEST(SafeNextPath, Table) {
  struct Case {
    std::string address;
    std::string path;
  };
  const Case cases[] = {
      {"https://panel.velka.test", "/"},
      {"https://panel.velka.test?x=1", "/?x=1"},
      {"https://panel.velka.test#f", "/#f"},
      {"https://panel.velka.test/a/b?q=1#frag", "/a/b?q=1#frag"},
      {"https://panel.velka.test/app/inventory?standalone=1&sv=1.0.0.14",
       "/app/inventory?standalone=1&sv=1.0.0.14"},
      {"https://panel.velka.test//x", "/x"},
      {"https://panel.velka.test////x//y", "/x//y"},
      {"https://panel.velka.test:8443/p", "/p"},
      {"https://user:pw@panel.velka.test/p", "/p"},
      {"//x/y", "/x/y"},
      {"//", "/"},
      {"/", "/"},
      {"panel.velka.test", "/"},
      {"", "/"},
      {"   \t\r\n", "/"},
      {"https://h/a://b", "/a://b"},
      {"/a?u=b://c", "/"},
      {"/a?u=b://c/d", "/d"},
      {"https://h?next=//evil.test", "/?next=//evil.test"},
      {"https://h#//evil.test", "/#//evil.test"},
      {"  https://h/p?q \n", "/p?q"},
      {"\xe2\x80\x83https://h/p\xe3\x80\x80", "/p"},
      {"https://h/p\xc2\xa0x ", "/p\xc2\xa0x"},
      {"https:///evil.test", "/evil.test"},
      {"x://", "/"},
      // The URL parser reads a backslash as a slash on the platform's origin and drops tab, line
      // feed and carriage return anywhere.
      {"https://h/\\evil.example/x", "/evil.example/x"},
      {"https://h\\/evil.example/x", "/evil.example/x"},
      {"https://h/\\/\\\\evil.example", "/evil.example"},
      {"https://h/\t/evil.example/x", "/evil.example/x"},
      {"https://h/\n\\evil.example", "/evil.example"},
      {"https://h\r//evil.example", "/evil.example"},
      {"https:/\n/h//evil.example", "/evil.example"},
      {"ht\ttps://h/p", "/p"},
      {"\\\\evil.example/x", "/x"},
      {"/\\", "/"},
      {"https://h/a\\b\tc?d\\e", "/a\\bc?d\\e"},
      {"https://h/?\\evil.example", "/?\\evil.example"},
      {"https://h/%5Cevil.example", "/%5Cevil.example"},
  };
  const auto origin = platform::url_parse(PLATFORM_ORIGIN);
  // The loop uses origin.value(), so a failed parse has to stop the test here.
  ASSERT_TRUE(origin.ok());
  for (const Case& c : cases) {
    const std::string path = safe_next_path(c.address);
    EXPECT_EQ(path, c.path) << c.address;
    // What the platform makes of the path at its redirect: an address on its own host.
    const auto resolved = platform::url_parse(path, &origin.value());
    ASSERT_TRUE(resolved.ok()) << c.address;
    EXPECT_EQ(platform::url_origin(resolved.value()).serialize(), PLATFORM_ORIGIN) << c.address;
  }
}

}  // namespace
}  // namespace velka::signin
