// Why a URL does not parse: the failure texts, named as the URL Standard names the validation
// error that ends the parse. Each is the whole Error::text of a failed url_parse.
#pragma once

#include <string_view>

namespace velka::platform {

inline constexpr std::string_view kUrlMissingSchemeNonRelative = "missing-scheme-non-relative-URL";
inline constexpr std::string_view kUrlHostMissing = "host-missing";
inline constexpr std::string_view kUrlPortOutOfRange = "port-out-of-range";
inline constexpr std::string_view kUrlPortInvalid = "port-invalid";
inline constexpr std::string_view kUrlHostInvalidCodePoint = "host-invalid-code-point";
inline constexpr std::string_view kUrlDomainToAscii = "domain-to-ASCII";
inline constexpr std::string_view kUrlDomainInvalidCodePoint = "domain-invalid-code-point";
// Not one of the Standard's errors: a non-ASCII domain on a system without UTS #46 (a Windows
// without icu.dll), refused because it cannot be judged.
inline constexpr std::string_view kUrlDomainToAsciiUnavailable = "domain-to-ASCII-unavailable";
inline constexpr std::string_view kUrlIpv4TooManyParts = "IPv4-too-many-parts";
inline constexpr std::string_view kUrlIpv4NonNumericPart = "IPv4-non-numeric-part";
inline constexpr std::string_view kUrlIpv4OutOfRangePart = "IPv4-out-of-range-part";
inline constexpr std::string_view kUrlIpv6Unclosed = "IPv6-unclosed";
inline constexpr std::string_view kUrlIpv6InvalidCompression = "IPv6-invalid-compression";
inline constexpr std::string_view kUrlIpv6TooManyPieces = "IPv6-too-many-pieces";
inline constexpr std::string_view kUrlIpv6MultipleCompression = "IPv6-multiple-compression";
inline constexpr std::string_view kUrlIpv6InvalidCodePoint = "IPv6-invalid-code-point";
inline constexpr std::string_view kUrlIpv6TooFewPieces = "IPv6-too-few-pieces";
inline constexpr std::string_view kUrlIpv4InIpv6TooManyPieces = "IPv4-in-IPv6-too-many-pieces";
inline constexpr std::string_view kUrlIpv4InIpv6InvalidCodePoint =
    "IPv4-in-IPv6-invalid-code-point";
inline constexpr std::string_view kUrlIpv4InIpv6OutOfRangePart = "IPv4-in-IPv6-out-of-range-part";
inline constexpr std::string_view kUrlIpv4InIpv6TooFewParts = "IPv4-in-IPv6-too-few-parts";

}  // namespace velka::platform
