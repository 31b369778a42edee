// WHATWG URL parsing and serialization. The shell's host checks rely on parsing text exactly as
// the webview engine parses it, so this follows the URL Standard to the letter: every state of
// the basic URL parser, special and non-special schemes, IDNA through UTS #46, IPv4 and IPv6.
//
// Input is UTF-8; ill-formed sequences are read as U+FFFD, as a browser reads UTF-8 text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/result.h"
#include "platform/url/host.h"

namespace velka::platform {

// A parsed URL record. Build one only with url_parse; read it with the url_* functions below.
struct Url {
  std::string scheme;  // lower case, without ":"
  std::string username;
  std::string password;
  std::optional<Host> host;
  std::optional<uint16_t> port;  // none when absent or the scheme's default
  bool has_opaque_path = false;  // "mailto:x", "data:...": one opaque text, not segments
  std::string opaque_path;
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

// The origin of a URL: a tuple for http, https, ws, wss and ftp (and blob: URLs that wrap one),
// opaque for everything else. An opaque origin is the same origin as nothing, itself included.
struct UrlOrigin {
  bool opaque = true;
  std::string scheme;
  std::string host;  // serialized
  std::optional<uint16_t> port;

  // "null" for an opaque origin, else "scheme://host[:port]".
  std::string serialize() const;
};

bool same_origin(const UrlOrigin& a, const UrlOrigin& b);

// The basic URL parser with an optional base. Fails exactly where the Standard says failure,
// with the name of the validation error that ended the parse (url_errors.h).
Result<Url> url_parse(std::string_view input, const Url* base = nullptr);

// The href serialization.
std::string url_string(const Url& url);
std::string url_scheme(const Url& url);
// The serialized host: lower case, international names in ASCII, IP addresses normalised,
// IPv6 in brackets; "" for an empty host (file:///x); none when the URL has no host at all.
std::optional<std::string> url_host(const Url& url);
std::string url_username(const Url& url);
std::string url_password(const Url& url);
std::optional<uint16_t> url_port(const Url& url);
// "/a/b", or the opaque path.
std::string url_pathname(const Url& url);
// "?query" or "" (also for an empty query), as the URL API's getters give them.
std::string url_search(const Url& url);
// "#fragment" or "".
std::string url_hash(const Url& url);
UrlOrigin url_origin(const Url& url);

bool url_is_special(const Url& url);
// The default port of a special scheme (none for "file" and for non-special schemes).
std::optional<uint16_t> default_port(std::string_view scheme);

}  // namespace velka::platform
