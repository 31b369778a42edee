// The ticket hand-off address that the main window opens to arrive signed in.
#pragma once

#include <string>
#include <string_view>

namespace velka::signin {

// PLATFORM_ORIGIN + "/api/sso/session?ticket=" + percent_encode(ticket) + "&next=" +
// percent_encode(next_path).
std::string session_url(std::string_view ticket, std::string_view next_path);
// Keeps A-Z a-z 0-9 - . _ ~; every other byte becomes %XX (upper-case hex).
std::string percent_encode(std::string_view text);

}  // namespace velka::signin
