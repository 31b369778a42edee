// Reading one command call: its named arguments, its calling window and the application state,
// each failing with the framework's exact text (webview_texts.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/os/json.h"
#include "platform/os/result.h"
#include "platform/webview/webview.h"
#include "platform/webview/webview_texts.h"

namespace velka::platform {

// The JSON reader's description of a value of the wrong type, as the cause of kInvalidArgs:
// "invalid type: integer `-1`, expected u64".
std::string json_type_mismatch(const Json& value, std::string_view expected);
// kInvalidArgs filled with `key`, the command name and `cause`.
Error invalid_args(const CommandCall& call, std::string_view key, std::string_view cause);

// The member `key` of the argument object; none when absent. A bytes payload fails with
// kBytesPayload as the cause.
Result<const Json*> command_arg_value(const CommandCall& call, std::string_view key);

// Required string: absent fails with kMissingKey as the cause; another type (null included)
// with the type mismatch.
Result<std::string> command_arg(const CommandCall& call, std::string_view key);
// The same without a copy: a view into the call's arguments, valid while the call lives (for
// large values such as an updater chunk).
Result<std::string_view> command_arg_view(const CommandCall& call, std::string_view key);
// Optional string: absent or null gives none.
Result<std::optional<std::string>> command_arg_optional_string(const CommandCall& call,
                                                               std::string_view key);
// Optional number of any JSON number kind: absent or null gives none.
Result<std::optional<double>> command_arg_optional_number(const CommandCall& call,
                                                          std::string_view key);
// Optional unsigned integer: absent or null gives none; negative, fractional or other types fail.
Result<std::optional<uint64_t>> command_arg_optional_u64(const CommandCall& call,
                                                         std::string_view key);

// The window whose page called; kNotAWebviewWindow when the caller is no window's webview.
Result<ShellWindow> calling_window(const CommandCall& call);

// The application state of type T for the argument named `field`; kStateNotManaged when none is
// stored.
template <typename T>
Result<T*> command_state(const CommandCall& call, std::string_view field) {
  if (T* value = call.app.get_state<T>()) return value;
  return Error::message(fill_text(kStateNotManaged, {field, call.name}));
}

}  // namespace velka::platform
