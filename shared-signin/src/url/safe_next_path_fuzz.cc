// The return path on arbitrary text: never a crash, never empty, always one leading slash, and
// always a tail of the address (behind a slash it may add).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/text.h"
#include "shared-signin/src/url/safe_next_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!velka::platform::is_valid_utf8(text)) return 0;  // the start address is always text
  const std::string path = velka::signin::safe_next_path(text);
  if (path.empty() || path[0] != '/') std::abort();
  if (path.size() >= 2 && path[1] == '/') std::abort();
  const std::string_view tail = path == "/" ? std::string_view() : std::string_view(path);
  const std::string_view body =
      tail.empty() ? tail : (text.find(tail) != std::string_view::npos ? tail : tail.substr(1));
  if (text.find(body) == std::string_view::npos) std::abort();
  return 0;
}
