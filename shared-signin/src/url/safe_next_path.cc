#include "shared-signin/src/url/safe_next_path.h"

#include "platform/os/text.h"

namespace velka::signin {

std::string safe_next_path(std::string_view address) {
  std::string_view text = platform::trim_unicode_white_space(address);
  if (const size_t scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
    text.remove_prefix(scheme_end + 3);
  }
  const size_t start = text.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  text.remove_prefix(start);
  std::string path = text.front() == '/' ? std::string(text) : "/" + std::string(text);
  // "//host" would be read as another host; keep a single leading slash.
  size_t slashes = 0;
  while (path.size() - slashes >= 2 && path[slashes] == '/' && path[slashes + 1] == '/') ++slashes;
  path.erase(0, slashes);
  return path;
}

}  // namespace velka::signin
