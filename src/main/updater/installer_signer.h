// The installer's publisher and the check that an installer carries the publisher's signature.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/result.h"
#include "src/main/updater/installer_name.h"

namespace velka::updater {

// The publisher's key and certificate. The shipped shell uses the values compiled in (build
// settings VELKA_INSTALLER_SIGNER_FPR, VELKA_INSTALLER_SIGNER_KEY and
// VELKA_INSTALLER_AUTHENTICODE_SIGNER); nothing at run time can swap them.
struct InstallerSigner {
  // For .deb and .AppImage. OpenPGP fingerprint, hex; empty: every such installer refused.
  std::string fingerprint;
  std::string public_key;  // the publisher's public key as a binary OpenPGP keyring
  std::filesystem::path gpgv = "/usr/bin/gpgv";  // the verifier apt uses, by absolute path
  // The check runs inside the install command on the main thread: a verifier that has not
  // ended by then is killed and the installer refused. Ample for the largest package.
  std::chrono::milliseconds gpgv_time_limit{30000};
  // For .exe and .msi. SHA-256 hash (hex) of the publisher's code-signing certificate, the one
  // that signs the installers; empty: every such installer refused.
  std::string authenticode_sha256 = {};
};

const InstallerSigner& compiled_in_signer();

// Upper-case hex without spaces, or empty when `fingerprint` is not 40 or 64 hex digits (spaces
// and a leading "0x" are allowed).
std::string normalize_fingerprint(std::string_view fingerprint);

// Judges the --status-fd output of gpgv: success only for exit code 0 with exactly one good and
// valid signature whose key (or whose primary key, for a signing subkey) has `fingerprint`
// (normalized), and no bad, expired or revoked one beside it.
bool gpgv_status_accepts(int exit_code, std::string_view status, std::string_view fingerprint);

// Checks that `installer`, of `kind`, is signed by `signer`. Work files go to a private folder
// under `work_parent`, removed afterwards. Failures answer one of the "installer signature
// refused" texts.
platform::Result<void> verify_installer(const std::filesystem::path& installer, InstallerKind kind,
                                        const InstallerSigner& signer,
                                        const std::filesystem::path& work_parent);

}  // namespace velka::updater
