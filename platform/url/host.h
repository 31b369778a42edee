// The host of a URL: domains, IPv4 and IPv6 addresses, opaque hosts and the empty host, parsed
// and serialized as the URL Standard does it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform {

enum class HostKind {
  kDomain,  // an ASCII domain after domain-to-ASCII
  kIpv4,
  kIpv6,
  kOpaque,  // the host of a non-special URL, percent-encoded
  kEmpty,   // "" (file URLs, and non-special URLs such as "sc://")
};

struct Host {
  HostKind kind = HostKind::kEmpty;
  std::string text;  // the serialization: IPv6 in brackets, IPv4 dotted decimal
};

using Ipv6Address = std::array<uint16_t, 8>;

// `is_opaque` is true for non-special URLs. Fails with one of the texts of url_errors.h.
Result<Host> host_parse(std::string_view input, bool is_opaque);

// The dotted-decimal, octal and hex forms ("0x7f.1", "2130706433", "0177.0.0.1").
Result<uint32_t> ipv4_parse(std::string_view input);
// `input` without its brackets.
Result<Ipv6Address> ipv6_parse(std::string_view input);
Result<std::string> opaque_host_parse(std::string_view input);
// Whether a domain must be read as an IPv4 address (its last label is a number).
bool ends_in_a_number(std::string_view input);

std::string ipv4_serialize(uint32_t address);
// Without brackets; the first longest run of two or more zero pieces becomes "::".
std::string ipv6_serialize(const Ipv6Address& address);

}  // namespace velka::platform
