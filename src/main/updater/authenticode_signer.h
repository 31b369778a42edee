// Holding a Windows installer's Authenticode signature to the publisher's certificate.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/authenticode.h"
#include "platform/os/result.h"

namespace velka::updater {

// Upper-case hex without separators, or empty when `hash` is not 64 hex digits. Spaces and
// colons are allowed, as certificate tools print them ("AB:CD:...").
std::string normalize_certificate_hash(std::string_view hash);

// Success only for a signature that Windows trusts and whose signer certificate has the SHA-256
// hash `certificate_sha256` (normalized); otherwise the "installer signature refused" text that
// says why.
platform::Result<void> authenticode_accepts(const platform::AuthenticodeCheck& check,
                                            std::string_view certificate_sha256);

}  // namespace velka::updater
