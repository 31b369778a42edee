// The start-up sign-in: before the main window exists, a stored shared record is refreshed (its
// refresh token rotated and written back) and turned into a one-time ticket, so that the main
// window opens at the platform's session address already signed in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velka::signin {

// Why the page is left to run its own sign-in.
enum class OwnSignInReason { kNoRecord, kRefused, kOffline, kBusy, kNoVault };

// "no-record", "refused", "offline", "busy" or "no-vault".
std::string_view own_signin_reason_word(OwnSignInReason reason);

// The ticket hand-off address for `start_address`, or none when the shared sign-in is off or any
// step fails. Blocks the calling thread: up to 3 s for the device lock, then at most the refresh
// and the ticket request. Writes exactly one log line, never with a token, ticket or address.
std::optional<std::string> start_signin(const std::string& start_address);

}  // namespace velka::signin
