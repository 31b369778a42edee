// The href serializer and the component getters of the URL API.
#include <string>

#include "platform/url/url.h"

namespace velka::platform {

std::string url_pathname(const Url& url) {
  if (url.has_opaque_path) return url.opaque_path;
  std::string out;
  for (const std::string& segment : url.path) {
    out.push_back('/');
    out += segment;
  }
  return out;
}

std::string url_string(const Url& url) {
  std::string out = url.scheme;
  out.push_back(':');
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) {
        out.push_back(':');
        out += url.password;
      }
      out.push_back('@');
    }
    out += url.host->text;
    if (url.port) {
      out.push_back(':');
      out += std::to_string(*url.port);
    }
  } else if (!url.has_opaque_path && url.path.size() > 1 && url.path[0].empty()) {
    // "web+x:/.//p": without the "/." the path's leading empty segment would read as a host.
    out += "/.";
  }
  out += url_pathname(url);
  if (url.query) {
    out.push_back('?');
    out += *url.query;
  }
  if (url.fragment) {
    out.push_back('#');
    out += *url.fragment;
  }
  return out;
}

std::string url_scheme(const Url& url) {
  return url.scheme;
}

std::optional<std::string> url_host(const Url& url) {
  if (!url.host) return std::nullopt;
  return url.host->text;
}

std::string url_username(const Url& url) {
  return url.username;
}
std::string url_password(const Url& url) {
  return url.password;
}
std::optional<uint16_t> url_port(const Url& url) {
  return url.port;
}

std::string url_search(const Url& url) {
  if (!url.query || url.query->empty()) return "";
  return "?" + *url.query;
}

std::string url_hash(const Url& url) {
  if (!url.fragment || url.fragment->empty()) return "";
  return "#" + *url.fragment;
}

}  // namespace velka::platform
