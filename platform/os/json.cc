#include "platform/os/json.h"

namespace velka::platform {

Result<Json> json_parse(std::string_view text) {
  // The reader would skip a leading byte-order mark, which is no white space.
  if (text.starts_with("\xEF\xBB\xBF")) return Error::message("invalid JSON");
  Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return Error::message("invalid JSON");
  return value;
}

std::string json_write(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string json_write(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

const Json* json_get(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto it = value.find(key);
  return it == value.end() ? nullptr : &*it;
}

}  // namespace velka::platform
