// The service's scripts in pages: the global API in the page's world, and the channel script in
// an isolated world that page code can neither see nor reach. The page side hands each call to
// the channel as a JSON string in a CustomEvent on the document (only primitives cross worlds
// unchanged); the channel adds the invoke key, the document's origin and whether it is the top
// frame, and posts it to the handler that exists in its world alone.
#pragma once

#include <string>
#include <string_view>

namespace velka::platform::webview_detail {

inline constexpr char kChannelWorld[] = "velka-channel";
inline constexpr char kChannelHandler[] = "velka_channel";
inline constexpr char kChannelViewFunction[] = "velkaChannelView";

// The isolated world's script with `key` written in.
std::string channel_script(std::string_view key);
// Run in the channel's world of one of the service's views after each commit: the token that
// its calls must carry (a Z85 text, safe in a string literal).
std::string view_token_script(std::string_view token);
// A script for the page's world that hands `payload_json` to the page's listeners of `event`.
std::string emit_script(std::string_view event_json, std::string_view payload_json);
// A reply as the page side reads it: "<id> 1 <JSON>" or "<id> 0 <failure text>".
std::string reply_text(uint64_t id, bool ok, std::string_view body);

}  // namespace velka::platform::webview_detail
