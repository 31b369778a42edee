// The wire form of the sign-in endpoints apart from the transfer: the request bodies, what a
// reply's status means, and the members read from a reply. The platform's servers fix all of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/json.h"
#include "shared-signin/src/net/net_error.h"
#include "shared-signin/src/net/signin_client.h"

namespace velka::signin {

platform::Json ticket_request_body();
platform::Json client_session_request_body(std::string_view ticket);
platform::Json refresh_request_body(std::string_view refresh_token);
platform::Json logout_request_body(std::string_view refresh_token);

// None for a 2xx status, whose body is to be read; else the failure the status alone decides.
std::optional<NetError> status_error(int status);

NetResult<std::string> ticket_from_reply(const platform::Json& reply);
NetResult<ClientSession> client_session_from_reply(const platform::Json& reply);
NetResult<RefreshedTokens> refreshed_tokens_from_reply(const platform::Json& reply);

}  // namespace velka::signin
