// The marker parser on arbitrary bytes: never a crash, and any value other than 0 must be the
// text's own number written back in its plain form.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/text.h"
#include "shared-signin/src/signed_out_marker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int64_t value = velka::signin::parse_signed_out_at(text);
  if (value == 0) return 0;
  std::string_view core = velka::platform::trim_unicode_white_space(text);
  if (!core.empty() && core.front() == '+') core.remove_prefix(1);
  bool negative = false;
  if (!core.empty() && core.front() == '-') {
    negative = true;
    core.remove_prefix(1);
  }
  while (core.size() > 1 && core.front() == '0') core.remove_prefix(1);
  std::string plain = std::to_string(value);
  if (negative != (value < 0)) std::abort();
  if (negative) plain.erase(0, 1);
  if (plain != core) std::abort();
  return 0;
}
