/*
 * Builds the JSON bodies that the sign-in calls send, and turns a reply into a typed value or a
 * NetError. A reply's status goes through status_error first; only a 2xx body is then read by one
 * of the reply readers. These look members up through string_member and answer kBadReply for a
 * missing or ill-typed one. Nothing here does I/O or keeps state, so the rules can be tested
 * without a network.
 */
#include "shared-signin/src/net/endpoint_wire.h"

namespace velka::signin {
namespace {

using platform::Json;
using platform::unexpected;

// The member `key` when `holder` is an object that has it as a string; none otherwise.
const std::string* string_member(const Json* holder, std::string_view key) {
  // A null holder is allowed so that lookups can be chained: a reply without "user" simply ends as
  // a missing id.
  if (holder == nullptr) return nullptr;
  const Json* member = platform::json_get(*holder, key);
  if (member == nullptr || !member->is_string()) return nullptr;
  // Points into the holder's JSON, so it is valid only while that lives; the readers copy the
  // string before they return.
  return &member->get_ref<const std::string&>();
}

}  // namespace

Json ticket_request_body() {
  Json body = platform::json_object();
  body["panel"] = std::string(TICKET_PANEL);
  return body;
}

Json client_session_request_body(std::string_view ticket) {
  Json body = platform::json_object();
  body["ticket"] = std::string(ticket);
  return body;
}

Json refresh_request_body(std::string_view refresh_token) {
  Json body = platform::json_object();
  body["refreshToken"] = std::string(refresh_token);
  return body;
}

Json logout_request_body(std::string_view refresh_token) {
  Json body = platform::json_object();
  body["everywhere"] = true;
  body["refreshToken"] = std::string(refresh_token);
  return body;
}

std::optional<NetError> status_error(int status) {
  if (status == 401 || status == 403) return NetError::kUnauthorized;
  if (status >= 200 && status <= 299) return std::nullopt;
  return NetError::kUnavailable;
}

NetResult<std::string> ticket_from_reply(const Json& reply) {
  const std::string* ticket = string_member(&reply, "ticket");
  // Counts bytes and trims nothing: 15 bytes are refused, 16 pass.
  if (ticket == nullptr || ticket->size() < kMinTicketBytes) return unexpected(NetError::kBadReply);
  return *ticket;
}

NetResult<ClientSession> client_session_from_reply(const Json& reply) {
  const std::string* user_id = string_member(platform::json_get(reply, "user"), "id");
  if (user_id == nullptr || user_id->empty()) return unexpected(NetError::kBadReply);
  const std::string* token = string_member(&reply, "token");
  // Only absence or a wrong type is refused here; an empty token passes, unlike an empty user id.
  if (token == nullptr) return unexpected(NetError::kBadReply);
  const std::string* refresh_token = string_member(&reply, "refreshToken");
  if (refresh_token == nullptr) return unexpected(NetError::kBadReply);
  return ClientSession{*user_id, *token, *refresh_token};
}

NetResult<RefreshedTokens> refreshed_tokens_from_reply(const Json& reply) {
  const std::string* token = string_member(&reply, "token");
  if (token == nullptr) return unexpected(NetError::kBadReply);
  const std::string* refresh_token = string_member(&reply, "refreshToken");
  if (refresh_token == nullptr) return unexpected(NetError::kBadReply);
  return RefreshedTokens{*token, *refresh_token};
}

}  // namespace velka::signin
