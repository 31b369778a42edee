// The Authenticode signature of a file, judged by Windows itself (WinVerifyTrust), and the
// certificate that signed it, so that a caller can hold the signer to a certificate it expects.
// The answer's type is on every platform, so that what a caller makes of it is tested anywhere.
#pragma once

#include <string>

#ifdef _WIN32
#include <filesystem>
#endif

namespace velka::platform {

enum class AuthenticodeVerdict {
  trusted,     // a valid signature whose chain ends in a root the system trusts
  not_signed,  // no signature, or a kind of file Windows cannot sign
  untrusted,   // a signature, but a wrong digest, an untrusted or expired chain, and the like
  unreadable,  // the file cannot be opened or read
};

struct AuthenticodeCheck {
  AuthenticodeVerdict verdict = AuthenticodeVerdict::untrusted;
  long status = 0;  // WinVerifyTrust's answer (an HRESULT); 0 when trusted
  // Only when trusted: the signer's (leaf) certificate, DER-encoded, and its subject as an
  // X.500 name ("CN=..., O=...").
  std::string signer_certificate;
  std::string signer_subject;
};

#ifdef _WIN32
// Verifies `file` with WINTRUST_ACTION_GENERIC_VERIFY_V2, without any UI and without revocation
// look-ups (an updater must not hang on, or be turned away by, an unreachable revocation server;
// the caller pins the exact signer certificate instead).
AuthenticodeCheck check_authenticode(const std::filesystem::path& file);
#endif

}  // namespace velka::platform
