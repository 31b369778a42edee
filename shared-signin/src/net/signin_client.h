// The platform's sign-in endpoints. Every call blocks its thread until it is done, keeps
// nothing, retries nothing and logs nothing: the callers decide what a failure means.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/http_client.h"
#include "platform/os/json.h"
#include "shared-signin/src/net/net_error.h"

namespace velka::signin {

// The platform's https origin (scheme and host, no port, no trailing slash); a build setting.
extern const std::string_view PLATFORM_ORIGIN;
// The panel that mint_ticket asks a ticket for.
inline constexpr std::string_view TICKET_PANEL = "lumo-desktop";

inline constexpr std::string_view kSigninUserAgent = "VelkaDesktop-Signin/0.1.0";
inline constexpr std::string_view kTicketPath = "/api/sso/ticket";
inline constexpr std::string_view kClientSessionPath = "/api/sso/client-session";
inline constexpr std::string_view kSessionPath = "/api/sso/session";
inline constexpr std::string_view kRefreshPath = "/api/auth/refresh";
inline constexpr std::string_view kLogoutPath = "/api/auth/logout";
inline constexpr std::size_t kMinTicketBytes = 16;

struct ClientSession {
  std::string user_id;        // at least 1 byte
  std::string token;          // may be empty
  std::string refresh_token;  // may be empty
};

struct RefreshedTokens {
  std::string token;          // may be empty
  std::string refresh_token;  // may be empty
};

// The one client configuration of the sign-in: 4 s to connect, 8 s until a reply's head, the
// sign-in User-Agent. When that cannot be built, the library's default client (30 s, no
// User-Agent); when neither can, the process ends with a fatal error.
platform::HttpClient signin_http_client();

// A ticket of at least 16 bytes for the access token.
NetResult<std::string> mint_ticket(const platform::HttpClient& client,
                                   std::string_view access_token);
NetResult<ClientSession> client_session(const platform::HttpClient& client,
                                        std::string_view ticket);
NetResult<RefreshedTokens> refresh_session(const platform::HttpClient& client,
                                           std::string_view refresh_token);
// Best effort: returns once the reply head has come or sending failed; nothing is reported.
void logout_everywhere(const platform::HttpClient& client, std::string_view refresh_token);

// The status decides first (401/403 Unauthorized, other non-2xx Unavailable, body unread);
// a 2xx body must be read in full within the client's request timeout, counted from now, and
// be exactly one JSON value.
NetResult<platform::Json> read_json_reply(const platform::HttpClient& client,
                                          platform::HttpResponse reply);

}  // namespace velka::signin
