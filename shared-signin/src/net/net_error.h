// How one call to a sign-in endpoint failed, and the result type that carries it.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/os/result.h"

namespace velka::signin {

enum class NetError : uint8_t {
  kUnauthorized = 0,  // the final status is 401 or 403
  kUnavailable = 1,   // not sent, no reply head in time, or another non-2xx status
  kBadReply = 2,      // a 2xx reply not read in time, not one JSON value, or lacking a member
};

// "unauthorized", "unavailable" or "bad-reply": for tests and diagnostics.
std::string_view net_error_name(NetError error);

template <typename T>
using NetResult = platform::Result<T, NetError>;

}  // namespace velka::signin
