// The WinHTTP client against the stand-in servers of tests/wine/https_standin.py, over real TLS
// under Wine: what goes on the wire, redirects, cookies, decoding, trust and both deadlines.
#include <windows.h>

#include <wincrypt.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/http/http_client.h"
#include "platform/os/env.h"

namespace velka::platform {
namespace {

// Zero stands for a port that was not given. A zero port makes the fixture skip its tests; the
// other three are not checked.
struct Standin {
  int port = 0;
  int other_port = 0;
  int untrusted_port = 0;
  int plain_port = 0;
};

// The environment is read once, on the first call, and the result is kept for the rest of the
// process. A missing variable or text that is not JSON leaves every port at zero.
const Standin& standin() {
  static const Standin ports = [] {
    Standin s;
    const EnvVar var = get_env_var("VELKA_STANDIN");
    if (!var.is_text()) return s;
    auto json = json_parse(var.value);
    if (!json) return s;
    s.port = json->value("port", 0);
    s.other_port = json->value("other_port", 0);
    s.untrusted_port = json->value("untrusted_port", 0);
    s.plain_port = json->value("plain_port", 0);
    return s;
  }();
  return ports;
}

// The throwaway authority joins the user's root store of the test's own Wine prefix.
bool trust_test_authority() {
  const EnvVar path = get_env_var("VELKA_STANDIN_CA");
  if (!path.is_text()) return false;
  // The certificate is DER, so the file is opened in binary mode; text mode on Windows would alter
  // some byte sequences.
  std::ifstream in(path.os_path(), std::ios::binary);
  const std::string der((std::istreambuf_iterator<char>(in)), {});
  HCERTSTORE root =
      CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
  if (root == nullptr) return false;
  // Replacing an existing entry lets a second run in the same prefix succeed, where adding a new
  // one only would fail on the duplicate. The certificate stays in the store after the test ends.
  const BOOL added = CertAddEncodedCertificateToStore(
      root, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
      static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(root, 0);
  return added != FALSE;
}

// The authority is installed once before the first test of the suite, and SetUp checks the outcome
// before each one. Every test builds its own client, so no session is carried from one to the
// next.
class WinHttpTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { trusted_ = trust_test_authority(); }
  void SetUp() override {
    if (standin().port == 0) GTEST_SKIP() << "run through tests/wine/https_standin.py";
    ASSERT_TRUE(trusted_);
  }

  static std::string url(std::string_view path, int port = 0) {
    return "https://localhost:" + std::to_string(port ? port : standin().port) + std::string(path);
  }

  static HttpClient client(std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
    HttpClientOptions options;
    options.connect_timeout = std::chrono::seconds(4);
    options.request_timeout = timeout;
    options.user_agent = "VelkaTest/1";
    auto built = build_http_client(options);
    EXPECT_TRUE(built.ok());
    return std::move(*built);
  }

  // Posts {"k":"v"} with a bearer token and reads the JSON reply.
  static Result<Json> post(const HttpClient& http, const std::string& to) {
    auto request = http_post(http, to);
    set_bearer_token(request, "token-1");
    set_json_body(request, Json{{"k", "v"}});
    auto reply = send_request(std::move(request));
    // Only a missing reply is an error here. The status is not looked at, so an error status with
    // a JSON body still comes back as a value.
    if (!reply) return reply.error();
    return read_json_body(std::move(*reply), monotonic_now() + std::chrono::seconds(8));
  }

  static bool trusted_;
};
bool WinHttpTransport::trusted_ = false;

TEST_F(WinHttpTransport, SendsTheBodyAndTheClientHeadersOnly) {
  HttpClient http = client();
  auto echo = post(http, url("/echo"));
  ASSERT_TRUE(echo.ok()) << echo.error().text;
  EXPECT_EQ((*echo)["method"], "POST");
  EXPECT_EQ((*echo)["body"], "{\"k\":\"v\"}");
  const Json& headers = (*echo)["headers"];
  EXPECT_EQ(headers.value("authorization", ""), "Bearer token-1");
  EXPECT_EQ(headers.value("content-type", ""), "application/json");
  EXPECT_EQ(headers.value("user-agent", ""), "VelkaTest/1");
  EXPECT_EQ(headers.value("accept", ""), "*/*");
  // These three are headers an HTTP library may add by itself. For "Expect", header_block drops
  // the line with an empty value, because WinHTTP cannot add an empty header and sends none of its
  // own.
  EXPECT_FALSE(headers.contains("accept-encoding"));
  EXPECT_FALSE(headers.contains("cookie"));
  EXPECT_FALSE(headers.contains("expect"));

  // A 401 is a reply like any other: ok() holds and the caller reads the status. WinHTTP's own
  // authentication handling is disabled, so it does not answer the challenge itself.
  auto refused = send_request(http_post(http, url("/status/401")));
  ASSERT_TRUE(refused.ok()) << refused.error().text;
  EXPECT_EQ(response_status(*refused), 401);
}

TEST_F(WinHttpTransport, AuthorizationFollowsOnlyToTheSameSchemeHostAndPort) {
  HttpClient http = client();
  struct Case {
    std::string location;
    int port;
    bool keeps_authorization;
  } cases[] = {
      {"/echo", standin().port, true},
      {"https://localhost:{port}/echo", standin().port, true},
      {"https://localhost:{other_port}/echo", standin().other_port, false},
      {"https://127.0.0.1:{port}/echo", standin().port, false},
  };
  for (const Case& c : cases) {
    for (int status : {307, 308}) {
      auto echo = post(http, url("/redirect/" + std::to_string(status) + "?" + c.location));
      ASSERT_TRUE(echo.ok()) << c.location << ": " << (echo ? "" : echo.error().text);
      EXPECT_EQ((*echo)["port"], c.port) << c.location;
      EXPECT_EQ((*echo)["method"], "POST") << c.location;
      EXPECT_EQ((*echo)["body"], "{\"k\":\"v\"}") << c.location;
      EXPECT_EQ((*echo)["headers"].contains("authorization"), c.keeps_authorization) << c.location;
    }
  }
  // 303 asks for the target with GET, and so without the body.
  auto see_other = post(http, url("/redirect/303?/echo"));
  ASSERT_TRUE(see_other.ok()) << (see_other ? "" : see_other.error().text);
  EXPECT_EQ((*see_other)["method"], "GET");
  EXPECT_EQ((*see_other)["body"], "");
}

TEST_F(WinHttpTransport, NeverFollowsToPlainHttpAndStopsAfterTenRedirects) {
  HttpClient http = client();
  for (int status : {301, 302, 307, 308}) {
    auto refused = post(
        http, url("/redirect/" + std::to_string(status) + "?http://localhost:{plain_port}/echo"));
    // send_request looks at the scheme of the next URL before it connects, so the refusal does not
    // depend on what the plain server would answer.
    EXPECT_FALSE(refused.ok()) << status;
  }
  // The plain server was never reached.
  auto hits = post(http, "http://localhost:" + std::to_string(standin().plain_port) + "/hits");
  ASSERT_TRUE(hits.ok()) << hits.error().text;
  EXPECT_EQ((*hits)["hits"], Json::array());

  // The redirect counter is 0 at the first reply. After ten redirects it is 10 and the next reply
  // is final, so the loop ends well. With eleven, that next reply is another redirect and meets
  // the limit.
  auto ten = post(http, url("/hop/0/10"));
  ASSERT_TRUE(ten.ok()) << ten.error().text;
  EXPECT_EQ((*ten)["hops"], 10);
  EXPECT_FALSE(post(http, url("/hop/0/11")).ok());
}

TEST_F(WinHttpTransport, KeepsNoCookieAndDecodesNothing) {
  HttpClient http = client();
  auto echo = post(http, url("/cookie"));
  ASSERT_TRUE(echo.ok()) << echo.error().text;
  // This covers a cookie within a single post; the check after it covers a later request through
  // the same client and session.
  EXPECT_FALSE((*echo)["headers"].contains("cookie"));
  auto again = post(http, url("/echo"));
  ASSERT_TRUE(again.ok());
  EXPECT_FALSE((*again)["headers"].contains("cookie"));

  // A body labelled as gzip has to reach json_parse unchanged. The really compressed one below
  // does so too, and fails there because its bytes are not JSON.
  auto labelled = post(http, url("/gzip-labelled"));
  ASSERT_TRUE(labelled.ok()) << labelled.error().text;
  EXPECT_EQ((*labelled)["raw"], true);
  EXPECT_FALSE(post(http, url("/gzip")).ok()) << "a compressed body is taken as sent";
}

TEST_F(WinHttpTransport, ACertificateTheSystemDoesNotTrustIsAFailure) {
  HttpClient http = client();
  // Host and path are those of the working requests and only the port differs, so the certificate
  // is what decides. The TLS handshake fails and no reply head exists.
  auto reply = send_request(http_post(http, url("/echo", standin().untrusted_port)));
  EXPECT_FALSE(reply.ok());
}

TEST_F(WinHttpTransport, TheHeadAndTheBodyEachHaveTheirDeadline) {
  HttpClient http = client(std::chrono::seconds(1));
  auto start = monotonic_now();
  auto late = send_request(http_post(http, url("/slow-head?4")));
  auto took = std::chrono::duration<double>(monotonic_now() - start).count();
  ASSERT_FALSE(late.ok());
  // The exact text shows that the deadline was recognised and not passed on as a WinHTTP code.
  // This works because the time left is rounded up to whole milliseconds, so the budget is spent
  // by the time the library gives up.
  EXPECT_EQ(late.error().text, "no reply head within the request timeout");
  // The lower bound shows that the client did wait for about its one second, the upper one that it
  // did not sit out the slow reply.
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 3.0);

  auto slow = send_request(http_post(http, url("/slow-body?4")));
  ASSERT_TRUE(slow.ok()) << slow.error().text;
  start = monotonic_now();
  // The body gets a deadline of its own, counted from this call. The client's request timeout
  // ended its work when the head arrived.
  auto body = read_json_body(std::move(*slow), monotonic_now() + std::chrono::seconds(1));
  took = std::chrono::duration<double>(monotonic_now() - start).count();
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error().text, "the reply body did not arrive in time");
  EXPECT_GE(took, 0.9);
  EXPECT_LT(took, 3.0);

  // A body that comes within its own budget is read, however long the head took.
  HttpClient patient = client(std::chrono::seconds(3));
  auto head = send_request(http_post(patient, url("/slow-head?2")));
  ASSERT_TRUE(head.ok()) << head.error().text;
  auto json = read_json_body(std::move(*head), monotonic_now() + std::chrono::seconds(3));
  ASSERT_TRUE(json.ok()) << json.error().text;
  EXPECT_EQ((*json)["late"], true);
}

}  // namespace
}  // namespace velka::platform
