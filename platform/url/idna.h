// Domain to ASCII as the URL Standard defines it for a URL parser: an ASCII domain is only
// lower-cased; any other goes through UTS #46 (ICU) with the Standard's options (no hyphen or
// DNS-length checks, no STD3 rules, non-transitional, bidi and joiner checks on). Either result
// must then be non-empty and free of forbidden domain code points.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform {

// `domain` is well-formed UTF-8. Fails with kUrlDomainToAscii or kUrlDomainInvalidCodePoint.
Result<std::string> domain_to_ascii(std::string_view domain);

namespace url_detail {
bool is_forbidden_domain_code_point(unsigned char c);
bool is_forbidden_host_code_point(unsigned char c);
// The entries of a newer IDNA mapping table that the system ICU lacks, applied to `domain`
// (well-formed UTF-8); see idna_table_update.inc.
std::string apply_idna_table_update(std::string_view domain);
// UTS #46 and the Standard's checks on `domain` (after the table update), handed to ICU in
// runs of whole labels of about `chunk_bytes`; the answer does not depend on `chunk_bytes`.
inline constexpr size_t kUts46ChunkBytes = 4096;
Result<std::string> domain_to_ascii_in_chunks(std::string_view domain, size_t chunk_bytes);
}  // namespace url_detail

}  // namespace velka::platform
