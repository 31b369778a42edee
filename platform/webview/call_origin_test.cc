#include "platform/webview/call_origin.h"

#include <gtest/gtest.h>

namespace velka::platform::webview_detail {
namespace {

using Kind = CommittedOrigin::Kind;

TEST(CommittedOrigin, WrittenAsThePageSeesSelfOrigin) {
  struct Case {
    const char* uri;
    Kind kind;
    const char* text;
  } cases[] = {
      {"", Kind::none, ""},
      {"https://panel.velka.test/app/inventory?standalone=1", Kind::remote,
       "https://panel.velka.test"},
      {"https://panel.velka.test:443/", Kind::remote, "https://panel.velka.test"},
      {"https://panel.velka.test:8443/x", Kind::remote, "https://panel.velka.test:8443"},
      {"http://PANEL.velka.test/", Kind::remote, "http://panel.velka.test"},
      {"https://[::1]:9/", Kind::remote, "https://[::1]:9"},
      {"velka://localhost/index.html", Kind::local, "velka://localhost"},
      {"velka://other/index.html", Kind::opaque, "null"},
      {"velka://localhost:1/index.html", Kind::opaque, "null"},
      {"about:blank", Kind::opaque, "null"},
      {"data:text/html,hi", Kind::opaque, "null"},
      {"file:///tmp/x.html", Kind::opaque, "null"},
      {"not a url", Kind::opaque, "null"},
  };
  for (const auto& c : cases) {
    CommittedOrigin origin = committed_origin(c.uri);
    EXPECT_EQ(origin.kind, c.kind) << c.uri;
    EXPECT_EQ(origin.text, c.text) << c.uri;
  }
}

TEST(CommittedOrigin, RemoteTupleForThePermissionTable) {
  CommittedOrigin origin = committed_origin("https://a.velka.test:8443/p?q#f");
  EXPECT_FALSE(origin.origin.local);
  EXPECT_EQ(origin.origin.scheme, "https");
  EXPECT_EQ(origin.origin.host, "a.velka.test");
  EXPECT_EQ(origin.origin.port, 8443);
  EXPECT_EQ(committed_origin("https://a.velka.test/").origin.port, std::nullopt);
  EXPECT_TRUE(committed_origin("velka://localhost/index.html").origin.local);
}

}  // namespace
}  // namespace velka::platform::webview_detail
