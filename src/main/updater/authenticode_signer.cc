#include "src/main/updater/authenticode_signer.h"

#include <cctype>

#include "platform/os/sha256.h"
#include "src/main/updater/update_texts.h"

namespace velka::updater {

using platform::AuthenticodeVerdict;
using platform::Error;
using platform::Result;

std::string normalize_certificate_hash(std::string_view hash) {
  std::string hex;
  for (char c : hash) {
    if (c == ' ' || c == ':') continue;
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (hex.size() != 64) return {};
  return hex;
}

Result<void> authenticode_accepts(const platform::AuthenticodeCheck& check,
                                  std::string_view certificate_sha256) {
  switch (check.verdict) {
    case AuthenticodeVerdict::kNotSigned:
      return Error::message(std::string(kSignatureMissing));
    case AuthenticodeVerdict::kUnreadable:
      return Error::message(std::string(kSignatureUnreadable));
    case AuthenticodeVerdict::kUntrusted:
      return Error::message(std::string(kSignatureInvalid));
    case AuthenticodeVerdict::kUnsupported:
      return Error::message(std::string(kSignatureWindowsOnly));
    case AuthenticodeVerdict::kTrusted:
      break;
  }
  // Any certificate that chains to a trusted root is a valid signature; only the publisher's own
  // certificate makes it the publisher's installer.
  platform::Sha256 sha;
  sha.update(check.signer_certificate);
  const auto digest = sha.finish();
  if (!digest || certificate_sha256.empty() || check.signer_certificate.empty() ||
      normalize_certificate_hash(platform::Sha256::hex(*digest)) != certificate_sha256) {
    return Error::message(std::string(kSignatureInvalid));
  }
  return {};
}

}  // namespace velka::updater
