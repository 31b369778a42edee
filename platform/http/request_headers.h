// The header lines a request carries, apart from what the library writes itself (Host,
// Content-Length, User-Agent). Kept separate from the transfer so it can be checked alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velka::platform {

// Whether `value` may stand in a header: no byte below 32 other than tab, and no 127. A line
// break in a value would end the header and let the rest pose as headers of its own.
bool is_sendable_header_value(std::string_view value);

// Accept "*/*"; Content-Type when given; Authorization when given; an empty Expect so that a
// body is sent at once rather than after a "100 Continue" round trip.
std::vector<std::string> request_header_lines(std::string_view content_type,
                                              std::string_view authorization);

}  // namespace velka::platform
