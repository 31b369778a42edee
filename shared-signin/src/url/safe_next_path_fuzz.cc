// The return path on arbitrary text: never a crash, never empty, always one leading slash that no
// slash or backslash follows, always a tail of the address once tab, line feed and carriage return
// are gone (behind a slash it may add), and always an address on the platform's own origin when
// resolved against it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/text.h"
#include "platform/url/url.h"
#include "shared-signin/src/net/signin_client.h"
#include "shared-signin/src/url/safe_next_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velka;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!platform::is_valid_utf8(text)) return 0;  // the start address is always text
  const std::string path = signin::safe_next_path(text);
  if (path.empty() || path[0] != '/') std::abort();
  if (path.size() >= 2 && (path[1] == '/' || path[1] == '\\')) std::abort();

  std::string cleaned;
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') cleaned.push_back(c);
  }
  if (cleaned.find(std::string_view(path).substr(1)) == std::string::npos) std::abort();

  static const platform::Url origin = platform::url_parse(signin::PLATFORM_ORIGIN).value();
  const auto resolved = platform::url_parse(path, &origin);
  if (!resolved || platform::url_origin(resolved.value()).serialize() != signin::PLATFORM_ORIGIN) {
    std::abort();
  }
  return 0;
}
