#include <string>

#include "platform/url/url.h"

namespace velka::platform {

std::string UrlOrigin::serialize() const {
  if (opaque) return "null";
  std::string out = scheme + "://" + host;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

bool same_origin(const UrlOrigin& a, const UrlOrigin& b) {
  return !a.opaque && !b.opaque && a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

UrlOrigin url_origin(const Url& url) {
  const std::string& scheme = url.scheme;
  if (scheme == "blob") {
    // A blob: URL made by a page carries the origin of the URL it wraps, when that is one of
    // the schemes a blob can come from.
    Result<Url> inner = url_parse(url_pathname(url));
    if (inner && (inner->scheme == "http" || inner->scheme == "https" || inner->scheme == "file")) {
      return url_origin(*inner);
    }
    return UrlOrigin{};
  }
  if (scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
      scheme == "ftp") {
    return UrlOrigin{false, scheme, url.host ? url.host->text : std::string(), url.port};
  }
  // file: URLs and every other scheme: an opaque origin.
  return UrlOrigin{};
}

}  // namespace velka::platform
