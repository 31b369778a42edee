/*
 * Judges header values byte by byte and assembles the header lines of a request. The assembly
 * copies its values in unchecked, so a value has to pass the check before it gets here.
 */
#include "platform/http/request_headers.h"

namespace velka::platform {

bool is_sendable_header_value(std::string_view value) {
  for (const char ch : value) {
    // Where char is signed, 0xC3 would be negative, pass for a byte below 32 and be refused.
    const auto byte = static_cast<unsigned char>(ch);
    if ((byte < 32 && byte != '\t') || byte == 127) return false;
  }
  return true;
}

std::vector<std::string> request_header_lines(std::string_view content_type,
                                              std::string_view authorization) {
  std::vector<std::string> lines;
  lines.emplace_back("Accept: */*");
  if (!content_type.empty()) lines.push_back("Content-Type: " + std::string(content_type));
  if (!authorization.empty()) lines.push_back("Authorization: " + std::string(authorization));
  lines.emplace_back("Expect:");
  return lines;
}

}  // namespace velka::platform
