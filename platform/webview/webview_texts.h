// Every fixed text that the window service gives a page or a command body: the framework's
// texts of argument reading and call judging, byte for byte. "{}" marks where a value goes, in
// order (fill_text).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace velka::platform {

// Argument name, command name, cause.
inline constexpr std::string_view kInvalidArgs = "invalid args `{}` for command `{}`: {}";
// Command name, argument name.
inline constexpr std::string_view kMissingKey = "command {} missing required key {}";
// Command name, argument name.
inline constexpr std::string_view kBytesPayload =
    "command {} expected a value for key {} but the IPC call used a bytes payload";
inline constexpr std::string_view kNotAWebviewWindow = "current webview is not a WebviewWindow";
// Field (argument) name, command name.
inline constexpr std::string_view kStateNotManaged =
    "state not managed for field `{}` on command `{}`. You must call `.manage()` before using "
    "this command";
// Command name.
inline constexpr std::string_view kCommandNotFound = "Command {} not found";
inline constexpr std::string_view kCommandNotAllowed = "Command {} not allowed by ACL";
// Command name, the reader's description: an argument text that cannot be read at all (nesting
// deeper than kMaxArgsDepth, broken JSON from a forged call).
inline constexpr std::string_view kUnreadableArgs = "invalid args for command `{}`: {}";

// Window operations on a window or loop that is gone.
inline constexpr std::string_view kWindowGone = "the window is gone";
inline constexpr std::string_view kLoopGone = "the event loop is gone";
// Label.
inline constexpr std::string_view kLabelTaken = "a window with the label `{}` already exists";
inline constexpr std::string_view kLabelEmpty = "a window needs a label";
// Emit: the event name is empty.
inline constexpr std::string_view kEventNameEmpty = "an event needs a name";

// Fills each "{}" of `pattern` with the next value; extra "{}" stay as they are.
std::string fill_text(std::string_view pattern, std::initializer_list<std::string_view> values);

}  // namespace velka::platform
