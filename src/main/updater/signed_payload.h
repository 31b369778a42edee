// What a package's publisher signature covers, taken out of the package into two files that the
// verifier reads: the detached signature and the exact bytes it signs.
#pragma once

#include <filesystem>

#include "platform/os/result.h"

namespace velka::updater {

struct SignedPayloadFiles {
  std::filesystem::path signature;  // written
  std::filesystem::path data;       // written
};

// A .deb signed the debsigs way: the `_gpgorigin` member over debian-binary, control.tar.* and
// data.tar.*, concatenated in that order. The members must stand in the order dpkg reads them;
// after data.tar.* only reserved members (a leading '_') may follow, `_gpgorigin` exactly once.
platform::Result<void> extract_deb_payload(const std::filesystem::path& package,
                                           const SignedPayloadFiles& out);

// An AppImage-style ELF: the ASCII-armored signature in section `.sha256_sig` (up to its first
// NUL) over the lower-case hex SHA-256 of the whole file with `.sha256_sig` and `.sig_key` read
// as zeros. The key in `.sig_key` is never used. The zeroed ranges may not cover the ELF
// header, the program or section header tables or the section names, so the ranges themselves
// are covered by the signature.
platform::Result<void> extract_appimage_payload(const std::filesystem::path& package,
                                                const SignedPayloadFiles& out);

}  // namespace velka::updater
