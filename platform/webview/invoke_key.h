// The per-start invoke key: 16 bytes of the system's random source written as 20 characters of
// Z85, an alphabet with no quote or backslash, so that the key sits in a script string literal
// as it is.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform::webview_detail {

inline constexpr size_t kInvokeKeyBytes = 16;
inline constexpr size_t kInvokeKeyLength = 20;

// `bytes.size()` must be a multiple of 4.
std::string z85_encode(std::string_view bytes);
Result<std::string> make_invoke_key();
// Compares without an early exit, so the time taken tells nothing about the key.
bool keys_equal(std::string_view a, std::string_view b);

}  // namespace velka::platform::webview_detail
