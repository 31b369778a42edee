// Any reply body through the JSON reader and the members the endpoints read: never a crash, and
// every accepted value keeps the bounds the callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/os/json.h"
#include "shared-signin/src/net/endpoint_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velka;
  const auto reply =
      platform::json_parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!reply) return 0;
  if (const auto ticket = signin::ticket_from_reply(reply.value()); ticket.ok()) {
    if (ticket.value().size() < signin::kMinTicketBytes) std::abort();
  }
  if (const auto session = signin::client_session_from_reply(reply.value()); session.ok()) {
    if (session->user_id.empty()) std::abort();
  }
  (void)signin::refreshed_tokens_from_reply(reply.value());
  return 0;
}
