#include "shared-signin/src/url/safe_next_path.h"

#include <gtest/gtest.h>

#include <string>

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
  };
  for (const Case& c : cases) {
    EXPECT_EQ(safe_next_path(c.address), c.path) << c.address;
  }
}

}  // namespace
}  // namespace velka::signin
