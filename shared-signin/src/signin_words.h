// Every word in which a sign-in failure leaves the shared sign-in: page code receives these as
// command answers and the switches print them.
#pragma once

#include <string_view>

namespace velka::signin {

inline constexpr std::string_view kWordBusy = "busy";
inline constexpr std::string_view kWordRefused = "refused";
inline constexpr std::string_view kWordNoVault = "no-vault";
inline constexpr std::string_view kWordBadToken = "bad-token";
inline constexpr std::string_view kWordBadTicket = "bad-ticket";
inline constexpr std::string_view kWordUnavailable = "unavailable";
inline constexpr std::string_view kWordBadReply = "bad-reply";

}  // namespace velka::signin
