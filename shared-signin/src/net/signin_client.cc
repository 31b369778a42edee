/*
 * Performs the sign-in calls over HTTP, one blocking POST each. mint_ticket, client_session and
 * refresh_session take the same path: endpoint_request sets the address, a wire function gives the
 * body, send_and_read sends it and judges status and JSON, and a reader picks the members. An
 * error from any of these steps is passed up unchanged. logout_everywhere stops after sending. The
 * caller supplies the client, whose request timeout also bounds the reading of a body.
 */
#include "shared-signin/src/net/signin_client.h"

#include <chrono>
#include <utility>

#include "platform/os/clock.h"
#include "platform/os/process.h"
#include "shared-signin/src/net/endpoint_wire.h"

#ifndef VELKA_PLATFORM_ORIGIN
#error "VELKA_PLATFORM_ORIGIN must be defined by the build"
#endif

namespace velka::signin {

// A const at namespace scope is local to its source file by default; the extern declaration in the
// header makes this one visible to the others.
const std::string_view PLATFORM_ORIGIN = VELKA_PLATFORM_ORIGIN;

namespace {

using platform::HttpClient;
using platform::Json;
using platform::unexpected;

constexpr auto kConnectTimeout = std::chrono::seconds(4);
constexpr auto kRequestTimeout = std::chrono::seconds(8);

platform::HttpRequest endpoint_request(const HttpClient& client, std::string_view path) {
  std::string url(PLATFORM_ORIGIN);
  url += path;
  return platform::http_post(client, std::move(url));
}

NetResult<Json> send_and_read(const HttpClient& client, platform::HttpRequest request) {
  auto reply = platform::send_request(std::move(request));
  // No reply at all, whatever the cause, is kUnavailable; kBadReply is kept for a 2xx whose body
  // fails.
  if (!reply) return unexpected(NetError::kUnavailable);
  return read_json_reply(client, std::move(reply.value()));
}

}  // namespace

std::string_view net_error_name(NetError error) {
  switch (error) {
    case NetError::kUnauthorized:
      return "unauthorized";
    case NetError::kUnavailable:
      return "unavailable";
    case NetError::kBadReply:
      return "bad-reply";
  }
  // Reached only by a value that is no enumerator; the switch has no default, so compilers can
  // warn when a new one lacks a name.
  return "unavailable";
}

HttpClient signin_http_client() {
  platform::HttpClientOptions options;
  options.connect_timeout = kConnectTimeout;
  options.request_timeout = kRequestTimeout;
  options.user_agent = std::string(kSigninUserAgent);
  auto client = platform::build_http_client(options);
  if (client) return std::move(client.value());
  // Default options drop the 4 s and 8 s limits and the User-Agent set above, but sign-in can
  // still go ahead.
  auto fallback = platform::build_http_client(platform::HttpClientOptions{});
  if (fallback) return std::move(fallback.value());
  platform::fatal_error("[velka-signin] cannot build an HTTP client: " + fallback.error().text);
}

NetResult<Json> read_json_reply(const HttpClient& client, platform::HttpResponse reply) {
  if (const auto error = status_error(platform::response_status(reply)))
    return unexpected(*error);  // the reply is dropped unread
  // The body gets a fresh allowance: with 8 s, a head that came after 7 s still leaves 8 s, 15 s
  // in all. A client without a request timeout leaves the deadline unset.
  std::optional<platform::MonotonicTime> deadline;
  if (const auto timeout = client.request_timeout())
    deadline = platform::monotonic_now() + *timeout;
  auto body = platform::read_json_body(std::move(reply), deadline);
  if (!body) return unexpected(NetError::kBadReply);
  return std::move(body.value());
}

NetResult<std::string> mint_ticket(const HttpClient& client, std::string_view access_token) {
  auto request = endpoint_request(client, kTicketPath);
  // Of the four calls only this one sends the access token; the others carry their ticket or
  // refresh token in the body.
  platform::set_bearer_token(request, access_token);
  platform::set_json_body(request, ticket_request_body());
  auto reply = send_and_read(client, std::move(request));
  if (!reply) return unexpected(reply.error());
  return ticket_from_reply(reply.value());
}

NetResult<ClientSession> client_session(const HttpClient& client, std::string_view ticket) {
  auto request = endpoint_request(client, kClientSessionPath);
  platform::set_json_body(request, client_session_request_body(ticket));
  auto reply = send_and_read(client, std::move(request));
  if (!reply) return unexpected(reply.error());
  return client_session_from_reply(reply.value());
}

NetResult<RefreshedTokens> refresh_session(const HttpClient& client,
                                           std::string_view refresh_token) {
  auto request = endpoint_request(client, kRefreshPath);
  platform::set_json_body(request, refresh_request_body(refresh_token));
  auto reply = send_and_read(client, std::move(request));
  if (!reply) return unexpected(reply.error());
  return refreshed_tokens_from_reply(reply.value());
}

void logout_everywhere(const HttpClient& client, std::string_view refresh_token) {
  auto request = endpoint_request(client, kLogoutPath);
  platform::set_json_body(request, logout_request_body(refresh_token));
  // Whatever comes back, or nothing at all, changes nothing for the caller: the reply is
  // dropped unread as soon as its head is in.
  (void)platform::send_request(std::move(request));
}

}  // namespace velka::signin
