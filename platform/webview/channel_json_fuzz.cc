// Whatever a page sends, reading it neither crashes nor disagrees with the reference reader on
// text both accept.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/webview/channel_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velka::platform;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto ours = webview_detail::read_json(text);
  if (ours) {
    Json reference = Json::parse(text, nullptr, false);
    // The reference reader refuses lone surrogates that ours replaces; compare when it accepts.
    if (!reference.is_discarded() && reference != *ours) __builtin_trap();
    (void)json_write(*ours);
  }
  if (auto envelope = webview_detail::read_envelope(text)) {
    (void)webview_detail::read_json(envelope->args_text);
  }
  return 0;
}
