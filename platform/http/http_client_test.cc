// What the client decides before any byte goes out; the transfers themselves are tested over
// real TLS against the stand-in platform in tests/e2e/signin_net.
#include "platform/http/http_client.h"

#include <string>

#include <gtest/gtest.h>

namespace velka::platform {
namespace {

TEST(BuildHttpClient, RefusesOptionsItCannotApply) {
  HttpClientOptions bad_agent;
  // Put into a header as it stands, this value would end the User-Agent line and start a second
  // header.
  bad_agent.user_agent = "agent\r\nX-Injected: 1";
  EXPECT_FALSE(build_http_client(bad_agent).ok());

  HttpClientOptions negative;
  // An absent timeout means no limit, so a negative one has no meaning left and is refused when
  // the client is built, not at the first request.
  negative.request_timeout = std::chrono::milliseconds(-1);
  EXPECT_FALSE(build_http_client(negative).ok());
}

TEST(BuildHttpClient, DefaultsWaitThirtySecondsAndKeepTheGivenTimeout) {
  auto fallback = build_http_client(HttpClientOptions{});
  ASSERT_TRUE(fallback.ok()) << fallback.error().text;
  EXPECT_EQ(fallback->request_timeout(), std::chrono::seconds(30));

  HttpClientOptions options;
  options.connect_timeout = std::chrono::seconds(4);
  options.request_timeout = std::chrono::seconds(8);
  options.user_agent = "Test/1";
  auto client = build_http_client(options);
  ASSERT_TRUE(client.ok()) << client.error().text;
  EXPECT_EQ(client->request_timeout(), std::chrono::seconds(8));

  HttpClientOptions unlimited;
  // Resetting differs from leaving the field alone: untouched options give 30 seconds, while an
  // empty optional means no deadline and is reported as nullopt.
  unlimited.request_timeout.reset();
  auto patient = build_http_client(unlimited);
  ASSERT_TRUE(patient.ok());
  EXPECT_EQ(patient->request_timeout(), std::nullopt);
}

TEST(SendRequest, ATokenWithALineBreakIsNeverSentAndNeverQuoted) {
  auto client = build_http_client(HttpClientOptions{});
  ASSERT_TRUE(client.ok());
  // Port 1 on loopback: were the request sent at all, it would fail differently.
  auto request = http_post(client.value(), "https://127.0.0.1:1/api");
  set_bearer_token(request, "secret-token\r\nX-Injected: 1");
  set_json_body(request, Json::object());
  // The setters above report nothing to the test, so the refusal shows up here. The WinHTTP
  // client, for one, returns a failure stored in the request before it parses the URL or connects.
  auto reply = send_request(std::move(request));
  ASSERT_FALSE(reply.ok());
  // npos means the text is absent. The error has to name the reason, a control character, without
  // repeating the token to whoever prints it.
  EXPECT_EQ(reply.error().text.find("secret-token"), std::string::npos) << reply.error().text;
  EXPECT_NE(reply.error().text.find("control character"), std::string::npos) << reply.error().text;
}

// ok() tells whether a reply head arrived, not whether the server was content. With nobody
// listening there is no status to report, so the result has to be an error with a text.
TEST(SendRequest, AClosedPortIsAFailureNotAReply) {
  auto client = build_http_client(HttpClientOptions{});
  ASSERT_TRUE(client.ok());
  auto request = http_post(client.value(), "https://127.0.0.1:1/api");
  set_bearer_token(request, "secret-token");
  auto reply = send_request(std::move(request));
  ASSERT_FALSE(reply.ok());
  EXPECT_FALSE(reply.error().text.empty());
  EXPECT_EQ(reply.error().text.find("secret-token"), std::string::npos) << reply.error().text;
}

TEST(SendRequest, OnlyHttpAndHttpsAreSpoken) {
  auto client = build_http_client(HttpClientOptions{});
  ASSERT_TRUE(client.ok());
  // In the WinHTTP client the first two parse and are then turned down by target_of for their
  // scheme, while the last has no scheme at all.
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1:1/", "not a url"}) {
    auto reply = send_request(http_post(client.value(), url));
    EXPECT_FALSE(reply.ok()) << url;
  }
}

}  // namespace
}  // namespace velka::platform
