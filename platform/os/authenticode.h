// The Authenticode signature of a file, judged by Windows itself (WinVerifyTrust), and the
// certificate that signed it, so that a caller can hold the signer to a certificate it expects.
// Only Windows can judge such a signature; elsewhere the check answers that it cannot.
#pragma once

#include <filesystem>
#include <string>

namespace velka::platform {

enum class AuthenticodeVerdict {
  kTrusted,      // a valid signature whose chain ends in a root the system trusts
  kNotSigned,    // no signature, or a kind of file Windows cannot sign
  kUntrusted,    // a signature, but a wrong digest, an untrusted or expired chain, and the like
  kUnreadable,   // the file cannot be opened or read
  kUnsupported,  // this system cannot judge Authenticode signatures
};

struct AuthenticodeCheck {
  AuthenticodeVerdict verdict = AuthenticodeVerdict::kUntrusted;
  long status = 0;  // WinVerifyTrust's answer (an HRESULT); 0 when trusted
  // Only when trusted: the signer's (leaf) certificate, DER-encoded, and its subject as an
  // X.500 name ("CN=..., O=...").
  std::string signer_certificate;
  std::string signer_subject;
};

// Whether this system can judge Authenticode signatures: only Windows has WinVerifyTrust.
bool authenticode_supported();

// Verifies `file` with WINTRUST_ACTION_GENERIC_VERIFY_V2, without any UI and without revocation
// look-ups (an updater must not hang on, or be turned away by, an unreachable revocation server;
// the caller pins the exact signer certificate instead). Elsewhere: `unsupported`.
AuthenticodeCheck check_authenticode(const std::filesystem::path& file);

}  // namespace velka::platform
