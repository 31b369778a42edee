// Reading what page code sends through the command channel. The page side writes each call with
// the engine's JSON.stringify as [id, "name", 0, args], [id, "name", 1, "bytes"] or, when large
// strings travel beside the text, [id, "name", 2, ["key", ...], args without those keys].
// Reading it here is the one place where an argument's text is scanned, so strings are copied
// in runs rather than byte by byte.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/json.h"
#include "platform/os/result.h"

namespace velka::platform::webview_detail {

// Nesting deeper than this is refused, so that no reader of the arguments (the handler, the
// JSON writer, a destructor) ever recurses without bound.
inline constexpr int kMaxArgsDepth = 128;

// One JSON text with nothing but white space around it. Lone surrogates written as \u escapes
// (the engine's way with invalid UTF-16) become U+FFFD; raw bytes that are not UTF-8 fail.
Result<Json> read_json(std::string_view text, int max_depth = kMaxArgsDepth);

struct CallEnvelope {
  enum class Kind { kJson, kBytes, kJsonWithParts };
  uint64_t id = 0;
  std::string name;
  Kind kind = Kind::kJson;
  // json_with_parts: the argument keys whose strings travel beside the text, in order.
  std::vector<std::string> part_keys;
  // The arguments' JSON text, read only once the call is allowed; for bytes, a string of byte
  // values (U+0000..U+00FF).
  std::string_view args_text;
};
// The head of a call; none when the text is not a call the page script writes.
std::optional<CallEnvelope> read_envelope(std::string_view text);

// The bytes payload: each code point of the string is one byte. Fails on a code point above 0xFF.
Result<std::string> bytes_from_latin1(const std::string& text);

}  // namespace velka::platform::webview_detail
