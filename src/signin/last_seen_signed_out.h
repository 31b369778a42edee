// The sign-out marker value that this process last accepted. The start-up sign-in sets it first;
// forget-here and the signed-out check replace it; the check reads it. Every access is
// sequentially consistent and replaces the whole value.
#pragma once

#include <atomic>
#include <cstdint>

namespace velka::signin {

extern std::atomic<int64_t> last_seen_signed_out_at;

}  // namespace velka::signin
