/*
 * Builds the session address by joining origin, path and two query values, each percent-encoded so
 * that an & or = inside a ticket or path cannot end its parameter.
 */
#include "shared-signin/src/net/session_url.h"

#include "shared-signin/src/net/signin_client.h"

namespace velka::signin {
namespace {

bool is_kept(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Worst case: every byte becomes three.
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // char may be signed; as an unsigned byte 0xC3 gives the indexes 12 and 3, so %C3, and never a
    // negative index.
    const auto byte = static_cast<unsigned char>(ch);
    if (is_kept(byte)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0x0F]);
    }
  }
  return out;
}

std::string session_url(std::string_view ticket, std::string_view next_path) {
  std::string url(PLATFORM_ORIGIN);
  url += kSessionPath;
  url += "?ticket=";
  url += percent_encode(ticket);
  url += "&next=";
  url += percent_encode(next_path);
  return url;
}

}  // namespace velka::signin
