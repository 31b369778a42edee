/*
 * Turns the arguments of a command call into typed values or into an error text that names the key
 * and the command. The typed readers all start from command_arg_value, which has three outcomes:
 * an error for a bytes payload, a null pointer for an absent key, or a pointer to the value. Each
 * reader then applies its own rule for absent, null and wrongly typed values, and builds its
 * failures with invalid_args on top of fill_text.
 */
#include "platform/webview/command_arg.h"

#include <cmath>

#include "platform/os/json.h"

namespace velka::platform {

// One pass over the pattern: inserted values are not scanned again, so a value containing "{}"
// cannot take the place of a later one. Marks left without a value stay as they are, and surplus
// values are ignored.
std::string fill_text(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  out.reserve(pattern.size() + 32);
  auto next = values.begin();
  size_t i = 0;
  while (i < pattern.size()) {
    // compare stops at the end of the pattern, so a lone "{" in last place is unequal and is
    // copied as text.
    if (next != values.end() && pattern.compare(i, 2, "{}") == 0) {
      out.append(*next++);
      i += 2;
    } else {
      out.push_back(pattern[i++]);
    }
  }
  return out;
}

std::string json_type_mismatch(const Json& value, std::string_view expected) {
  std::string what;
  switch (value.type()) {
    case Json::value_t::null:
      what = "null";
      break;
    case Json::value_t::boolean:
      what = value.get<bool>() ? "boolean `true`" : "boolean `false`";
      break;
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
      what = "integer `" + json_write(value) + "`";
      break;
    case Json::value_t::number_float:
      what = "floating point `" + json_write(value) + "`";
      break;
    case Json::value_t::string:
      // json_write supplies the quotes and escapes, so the string 1 reads as: string "1".
      what = "string " + json_write(value);
      break;
    case Json::value_t::array:
      what = "sequence";
      break;
    case Json::value_t::object:
      what = "map";
      break;
    default:
      what = "value";
      break;
  }
  std::string out = "invalid type: ";
  out += what;
  out += ", expected ";
  out += expected;
  return out;
}

// Mind the order: this template takes the key before the command name, while kBytesPayload and
// kMissingKey take the command name first.
Error invalid_args(const CommandCall& call, std::string_view key, std::string_view cause) {
  return Error::message(fill_text(kInvalidArgs, {key, call.name, cause}));
}

Result<const Json*> command_arg_value(const CommandCall& call, std::string_view key) {
  // An error rather than "absent", so that the optional readers fail on a bytes payload too
  // instead of giving none.
  if (call.bytes) {
    return invalid_args(call, key, fill_text(kBytesPayload, {call.name, key}));
  }
  return json_get(call.args, key);
}

Result<std::string_view> command_arg_view(const CommandCall& call, std::string_view key) {
  auto value = command_arg_value(call, key);
  if (!value) return value.error();
  if (*value == nullptr) {
    return invalid_args(call, key, fill_text(kMissingKey, {call.name, key}));
  }
  // A JSON null ends up here, not in the missing-key branch, and reads "invalid type: null,
  // expected a string".
  if (!(*value)->is_string()) {
    return invalid_args(call, key, json_type_mismatch(**value, "a string"));
  }
  return std::string_view((*value)->get_ref<const std::string&>());
}

Result<std::string> command_arg(const CommandCall& call, std::string_view key) {
  auto view = command_arg_view(call, key);
  if (!view) return view.error();
  return std::string(*view);
}

Result<std::optional<std::string>> command_arg_optional_string(const CommandCall& call,
                                                               std::string_view key) {
  auto value = command_arg_value(call, key);
  if (!value) return value.error();
  // The pointer test must come first, since is_null would dereference it.
  if (*value == nullptr || (*value)->is_null()) return std::optional<std::string>();
  if (!(*value)->is_string()) {
    return invalid_args(call, key, json_type_mismatch(**value, "a string"));
  }
  return std::optional<std::string>((*value)->get<std::string>());
}

Result<std::optional<double>> command_arg_optional_number(const CommandCall& call,
                                                          std::string_view key) {
  auto value = command_arg_value(call, key);
  if (!value) return value.error();
  if (*value == nullptr || (*value)->is_null()) return std::optional<double>();
  if (!(*value)->is_number()) return invalid_args(call, key, json_type_mismatch(**value, "f64"));
  // Integers are converted as well; above 2^53 a double may round them.
  return std::optional<double>((*value)->get<double>());
}

Result<std::optional<uint64_t>> command_arg_optional_u64(const CommandCall& call,
                                                         std::string_view key) {
  auto value = command_arg_value(call, key);
  if (!value) return value.error();
  if (*value == nullptr || (*value)->is_null()) return std::optional<uint64_t>();
  // Testing the stored kind before converting keeps -1 from wrapping to a huge number and 2.5 from
  // being cut to 2.
  if (!(*value)->is_number_unsigned()) {
    return invalid_args(call, key, json_type_mismatch(**value, "u64"));
  }
  return std::optional<uint64_t>((*value)->get<uint64_t>());
}

Result<ShellWindow> calling_window(const CommandCall& call) {
  if (!call.window) return Error::message(std::string(kNotAWebviewWindow));
  return *call.window;
}

}  // namespace velka::platform
