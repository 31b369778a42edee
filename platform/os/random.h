// The system's random source.
#pragma once

#include <cstddef>
#include <string>

#include "platform/os/result.h"

namespace velka::platform {

// `count` bytes from the system's cryptographic random source (getrandom, BCryptGenRandom).
Result<std::string> random_bytes(size_t count);

}  // namespace velka::platform
