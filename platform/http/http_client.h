// The blocking HTTP client: HTTPS through the system's TLS stack and certificate store,
// HTTP/1.1 only (no protocol negotiation is offered), connection reuse within one client, up to
// 10 redirects and only to https, the proxy environment variables, no cookie store and no
// content decoding. A request waits for the reply's head in send_request; the body is read
// afterwards under a deadline of the caller's choosing, so a slow body gets its own time budget.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/clock.h"
#include "platform/os/json.h"
#include "platform/os/result.h"

namespace velka::platform {

namespace detail {
struct HttpClientState;
struct HttpTransfer;
}  // namespace detail

class HttpRequest;
class HttpResponse;

// What build_http_client sets. The defaults are the library's own: no connect timeout of
// ours, 30 s until the reply's head, no User-Agent header.
struct HttpClientOptions {
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::milliseconds> request_timeout = std::chrono::seconds(30);
  std::optional<std::string> user_agent;
};

// One client: its settings and its connection pool. Move-only; a client serves one request at a
// time. Requests and replies keep the pool alive, so a reply may outlive its client.
class HttpClient {
 public:
  HttpClient(HttpClient&&) noexcept = default;
  HttpClient& operator=(HttpClient&&) noexcept = default;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // None when the client waits without limit.
  std::optional<std::chrono::milliseconds> request_timeout() const;

 private:
  friend Result<HttpClient> build_http_client(const HttpClientOptions& options);
  friend HttpRequest http_post(const HttpClient& client, std::string url);
  explicit HttpClient(std::shared_ptr<detail::HttpClientState> state);
  std::shared_ptr<detail::HttpClientState> state_;
};

// Fails when the options cannot be applied (a User-Agent holding a control character, a
// timeout out of range) or the library cannot give a handle.
Result<HttpClient> build_http_client(const HttpClientOptions& options);

// A request being put together. A header value that cannot be sent is kept as a failure of the
// request, reported by send_request before anything goes on the wire.
class HttpRequest {
 public:
  HttpRequest(HttpRequest&&) noexcept = default;
  HttpRequest& operator=(HttpRequest&&) noexcept = default;
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

 private:
  friend HttpRequest http_post(const HttpClient& client, std::string url);
  friend void set_json_body(HttpRequest& request, const Json& body);
  friend void set_bearer_token(HttpRequest& request, std::string_view token);
  friend Result<HttpResponse> send_request(HttpRequest request);
  HttpRequest() = default;

  std::shared_ptr<detail::HttpClientState> client_;
  std::string url_;
  std::string content_type_;
  std::string body_;
  std::string authorization_;  // "Bearer ..." or empty; never logged nor put in an error text
  std::optional<Error> failure_;
};

// A reply whose head has arrived. Dropping it unread closes its connection.
class HttpResponse {
 public:
  HttpResponse(HttpResponse&&) noexcept;
  HttpResponse& operator=(HttpResponse&&) noexcept;
  HttpResponse(const HttpResponse&) = delete;
  HttpResponse& operator=(const HttpResponse&) = delete;
  ~HttpResponse();

 private:
  friend Result<HttpResponse> send_request(HttpRequest request);
  friend int response_status(const HttpResponse& response);
  friend Result<Json> read_json_body(HttpResponse response, std::optional<MonotonicTime> deadline);
  explicit HttpResponse(std::unique_ptr<detail::HttpTransfer> transfer);
  std::unique_ptr<detail::HttpTransfer> transfer_;
};

HttpRequest http_post(const HttpClient& client, std::string url);
// Compact JSON with sorted keys, sent whole with its Content-Length; Content-Type becomes
// "application/json".
void set_json_body(HttpRequest& request, const Json& body);
// Authorization: "Bearer " and the token. A token holding a byte below 32 other than tab, or
// 127, makes the request fail in send_request without being sent.
void set_bearer_token(HttpRequest& request, std::string_view token);
// Sends the request and waits for the final reply head (redirects followed). Fails when the
// request cannot be built or sent, on name resolution, connection or TLS failure, on the connect
// or request timeout, and after more than 10 redirects or one to a scheme other than https.
Result<HttpResponse> send_request(HttpRequest request);
int response_status(const HttpResponse& response);
// Reads the whole body, waiting for more data until `deadline` (none: without limit), and
// parses it as exactly one JSON value. The body is taken as sent, never decoded.
Result<Json> read_json_body(HttpResponse response, std::optional<MonotonicTime> deadline);

}  // namespace velka::platform
