// Built-in pages on the local scheme: stored as Brotli streams, decoded when served.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform::webview_detail {

// Refuses output larger than `max_size` (a stored page is small; a damaged stream must not
// grow without bound).
Result<std::string> brotli_decode(std::string_view stream, size_t max_size = 64u << 20);
// "text/html" for .html, ...; "application/octet-stream" when unknown.
std::string_view mime_type_for(std::string_view path);

struct LocalPage {
  std::string body;
  std::string_view mime_type;
};
// The page stored under `path` ("/index.html"), decoded.
Result<LocalPage> serve_local_page(const std::map<std::string, std::string>& assets,
                                   std::string_view path);

}  // namespace velka::platform::webview_detail
