// The JSON reader and writer: nlohmann/json. Objects built with Json keep their keys sorted, so
// json_write gives compact output with sorted keys; OrderedJson keeps declared order for records.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/os/result.h"

namespace velka::platform {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// One JSON value with nothing but white space around it.
Result<Json> json_parse(std::string_view text);
// Compact text; invalid UTF-8 in strings is written as U+FFFD instead of failing.
std::string json_write(const Json& value);
std::string json_write(const OrderedJson& value);
// The member `key` of an object; none for a missing member or a value that is no object.
const Json* json_get(const Json& value, std::string_view key);
inline Json json_object() {
  return Json::object();
}

}  // namespace velka::platform
