/*
 * Feeds literal JSON text and status numbers to the wire functions and compares bodies, errors and
 * members exactly, with no HTTP involved. Reply cases go through parse first, so each must be
 * valid JSON; what the readers then refuse is its shape, not its syntax. The tables hold both
 * sides of the limits: 199 and 200, 299 and 300, 15 and 16 bytes.
 */
#include "shared-signin/src/net/endpoint_wire.h"

#include <gtest/gtest.h>

namespace velka::signin {
namespace {

using platform::Json;

// A text that does not parse marks the test as failed but gives a default value, so the caller
// goes on without touching an absent result.
Json parse(std::string_view text) {
  auto value = platform::json_parse(text);
  EXPECT_TRUE(value.ok()) << text;
  return value.ok() ? value.value() : Json();
}

// The bodies are compared as text, so a changed key, order or spacing fails. The ticket shows the
// escaping: the quote gets a backslash, while plus and slash go out as they are.
TEST(RequestBodies, AreCompactWithKeysInByteOrder) {
  EXPECT_EQ(platform::json_write(ticket_request_body()), R"({"panel":"lumo-desktop"})");
  EXPECT_EQ(platform::json_write(client_session_request_body("tk+/\"x")),
            R"({"ticket":"tk+/\"x"})");
  EXPECT_EQ(platform::json_write(refresh_request_body("r1")), R"({"refreshToken":"r1"})");
  EXPECT_EQ(platform::json_write(logout_request_body("r/2")),
            R"({"everywhere":true,"refreshToken":"r/2"})");
}

// Only 401 and 403 are told apart from the other failures; their neighbours 400, 402 and 404 are
// kUnavailable, and so are redirects and numbers outside the HTTP range such as 0 and 600.
TEST(StatusError, ClassifiesEveryStatusClass) {
  struct Case {
    int status;
    std::optional<NetError> error;
  };
  const Case cases[] = {
      {200, std::nullopt},
      {201, std::nullopt},
      {204, std::nullopt},
      {299, std::nullopt},
      {401, NetError::kUnauthorized},
      {403, NetError::kUnauthorized},
      {100, NetError::kUnavailable},
      {199, NetError::kUnavailable},
      {300, NetError::kUnavailable},
      {302, NetError::kUnavailable},
      {304, NetError::kUnavailable},
      {400, NetError::kUnavailable},
      {402, NetError::kUnavailable},
      {404, NetError::kUnavailable},
      {429, NetError::kUnavailable},
      {500, NetError::kUnavailable},
      {503, NetError::kUnavailable},
      {600, NetError::kUnavailable},
      {0, NetError::kUnavailable},
  };
  for (const Case& c : cases) EXPECT_EQ(status_error(c.status), c.error) << c.status;
}

TEST(TicketFromReply, NeedsAStringOfSixteenBytes) {
  struct Case {
    const char* reply;
    std::optional<std::string> ticket;
  };
  // The 19-digit number is refused for its type, not its length; the padded ticket must come back
  // with its two spaces and newline.
  const Case cases[] = {
      {R"({"ticket":"0123456789abcdef"})", "0123456789abcdef"},
      {R"({"ticket":"0123456789abcde"})", std::nullopt},
      // Eight two-byte characters are sixteen bytes.
      {R"({"ticket":"éééééééé"})", "éééééééé"},
      {R"({"ticket":"  0123456789abcdef\n"})", "  0123456789abcdef\n"},
      {R"({"ticket":"0123456789abcdef","extra":[1]})", "0123456789abcdef"},
      {R"({"ticket":1234567890123456789})", std::nullopt},
      {R"({"ticket":null})", std::nullopt},
      {R"({"Ticket":"0123456789abcdef"})", std::nullopt},
      {R"([{"ticket":"0123456789abcdef"}])", std::nullopt},
      {R"("0123456789abcdef")", std::nullopt},
      {R"({})", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto ticket = ticket_from_reply(parse(c.reply));
    // ASSERT leaves the test at the first wrong outcome, so value() and error() are read only on a
    // result that has them.
    if (c.ticket) {
      ASSERT_TRUE(ticket.ok()) << c.reply;
      EXPECT_EQ(ticket.value(), *c.ticket);
    } else {
      ASSERT_FALSE(ticket.ok()) << c.reply;
      EXPECT_EQ(ticket.error(), NetError::kBadReply);
    }
  }
}

TEST(ClientSessionFromReply, ReadsUserIdTokenAndRefreshToken) {
  // Empty tokens are accepted, whereas the next test has an empty id refused.
  const auto session =
      client_session_from_reply(parse(R"({"token":"","refreshToken":"","user":{"id":"u-1"}})"));
  ASSERT_TRUE(session.ok());
  EXPECT_EQ(session->user_id, "u-1");
  EXPECT_EQ(session->token, "");
  EXPECT_EQ(session->refresh_token, "");

  const auto full = client_session_from_reply(
      parse(R"({"user":{"id":"42","name":"x"},"token":"at","refreshToken":"rt"})"));
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->user_id, "42");
  EXPECT_EQ(full->token, "at");
  EXPECT_EQ(full->refresh_token, "rt");
}

TEST(ClientSessionFromReply, RefusesMissingOrIllTypedMembers) {
  // Each reply but the last spoils a single member of an otherwise good one, so the printed reply
  // points to the check that failed.
  const char* const replies[] = {
      R"({"user":{"id":42},"token":"a","refreshToken":"r"})",
      R"({"user":{"id":""},"token":"a","refreshToken":"r"})",
      R"({"user":"u-1","token":"a","refreshToken":"r"})",
      R"({"user":["u-1"],"token":"a","refreshToken":"r"})",
      R"({"user":{},"token":"a","refreshToken":"r"})",
      R"({"token":"a","refreshToken":"r"})",
      R"({"user":{"id":"u"},"refreshToken":"r"})",
      R"({"user":{"id":"u"},"token":null,"refreshToken":"r"})",
      R"({"user":{"id":"u"},"token":"a"})",
      R"({"user":{"id":"u"},"token":"a","refreshToken":7})",
      R"([])",
  };
  for (const char* reply : replies) {
    const auto session = client_session_from_reply(parse(reply));
    ASSERT_FALSE(session.ok()) << reply;
    EXPECT_EQ(session.error(), NetError::kBadReply);
  }
}

TEST(RefreshedTokensFromReply, ReadsBothStrings) {
  const auto tokens = refreshed_tokens_from_reply(parse(R"({"refreshToken":"r","token":"t"})"));
  ASSERT_TRUE(tokens.ok());
  EXPECT_EQ(tokens->token, "t");
  EXPECT_EQ(tokens->refresh_token, "r");
  EXPECT_TRUE(refreshed_tokens_from_reply(parse(R"({"refreshToken":"","token":""})")).ok());
  // The last one, null, is valid JSON and so gets past parse; the reader must refuse it with no
  // object to look into.
  for (const char* reply : {R"({"token":"t"})", R"({"refreshToken":"r"})",
                            R"({"token":1,"refreshToken":"r"})", R"(null)"}) {
    const auto result = refreshed_tokens_from_reply(parse(reply));
    ASSERT_FALSE(result.ok()) << reply;
    EXPECT_EQ(result.error(), NetError::kBadReply);
  }
}

}  // namespace
}  // namespace velka::signin
