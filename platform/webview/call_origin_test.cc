/*
 * Runs committed_origin over literal addresses and compares the results, with no webview involved.
 * One test covers the kind and the origin text, the other the separate fields of the origin.
 */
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
      {"", Kind::kNone, ""},
      {"https://panel.velka.test/app/inventory?standalone=1", Kind::kRemote,
       "https://panel.velka.test"},
      {"https://panel.velka.test:443/", Kind::kRemote, "https://panel.velka.test"},
      {"https://panel.velka.test:8443/x", Kind::kRemote, "https://panel.velka.test:8443"},
      {"http://PANEL.velka.test/", Kind::kRemote, "http://panel.velka.test"},
      {"https://[::1]:9/", Kind::kRemote, "https://[::1]:9"},
      {"velka://localhost/index.html", Kind::kLocal, "velka://localhost"},
      {"velka://other/index.html", Kind::kOpaque, "null"},
      {"velka://localhost:1/index.html", Kind::kOpaque, "null"},
      {"about:blank", Kind::kOpaque, "null"},
      {"data:text/html,hi", Kind::kOpaque, "null"},
      {"file:///tmp/x.html", Kind::kOpaque, "null"},
      {"not a url", Kind::kOpaque, "null"},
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
  // An address without a port leaves the field empty; 443 is not filled in for https.
  EXPECT_EQ(committed_origin("https://a.velka.test/").origin.port, std::nullopt);
  EXPECT_TRUE(committed_origin("velka://localhost/index.html").origin.local);
}

}  // namespace
}  // namespace velka::platform::webview_detail
