#include "platform/webview/call_origin.h"

#include "platform/url/url.h"

namespace velka::platform::webview_detail {

CommittedOrigin committed_origin(std::string_view uri) {
  CommittedOrigin out;
  if (uri.empty()) return out;
  out.address = std::string(uri);
  out.kind = CommittedOrigin::Kind::kOpaque;
  out.text = "null";
  auto url = url_parse(uri);
  if (!url) return out;
  if (url_scheme(*url) == kLocalScheme) {
    // A non-special scheme has an opaque origin by the URL rules, but the engine gives the
    // registered local scheme a tuple origin; only the assets' own host is the local origin.
    auto host = url_host(*url);
    if (host && *host == kLocalHost && !url_port(*url)) {
      out.kind = CommittedOrigin::Kind::kLocal;
      out.text = std::string(kLocalScheme) + "://" + std::string(kLocalHost);
      out.origin.local = true;
    }
    return out;
  }
  UrlOrigin origin = url_origin(*url);
  if (origin.opaque) return out;
  out.kind = CommittedOrigin::Kind::kRemote;
  out.text = origin.serialize();
  out.origin.local = false;
  out.origin.scheme = origin.scheme;
  out.origin.host = origin.host;
  out.origin.port = origin.port;
  return out;
}

}  // namespace velka::platform::webview_detail
