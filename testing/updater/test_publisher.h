// Throwaway publishers and signed packages for the signature tests, made with the tools the
// packaging side uses: gpg, dpkg-deb, debsigs, objcopy.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "src/main/updater/installer_signer.h"
#include "testing/updater/temp_dir.h"

namespace velka::updater::testing {

// Runs a tool; a failure fails the calling test (ADD_FAILURE) and answers false.
bool run_tool(const std::string& program, const std::vector<std::string>& args);

// An OpenPGP key made in its own GNUPGHOME, without a passphrase.
class TestPublisher {
 public:
  explicit TestPublisher(std::string_view name);
  ~TestPublisher();  // stops the key's gpg-agent
  TestPublisher(const TestPublisher&) = delete;
  TestPublisher& operator=(const TestPublisher&) = delete;

  bool ok() const { return !fingerprint_.empty(); }
  const std::string& fingerprint() const { return fingerprint_; }
  const std::filesystem::path& home() const { return home_.path(); }
  // The binary public key, as the build setting holds it.
  std::string public_key() const;
  InstallerSigner signer() const;
  // A detached signature of `data` (binary or ASCII-armored) written to `signature`.
  bool sign(const std::filesystem::path& data, const std::filesystem::path& signature,
            bool armor) const;

 private:
  TempDir home_;
  std::string fingerprint_;
};

// A small package built with dpkg-deb -Zxz in `dir`; signed the debsigs way when `signer` is
// given.
std::filesystem::path build_deb(const std::filesystem::path& dir, std::string_view name,
                                const TestPublisher* signer);

// An AppImage-style ELF made from `program`: zero-filled .sha256_sig (1 KiB) and .sig_key
// (8 KiB) sections; when `signer` is given, the armored signature of the hex SHA-256 of that
// zero-section file goes into .sha256_sig, and `embedded_key`'s public key into .sig_key.
std::filesystem::path build_appimage(const std::filesystem::path& program,
                                     const std::filesystem::path& dir, std::string_view name,
                                     const TestPublisher* signer,
                                     const TestPublisher* embedded_key);

// Replaces `section` of an ELF with `bytes`, zero-padded to `size`.
bool update_section(const std::filesystem::path& elf, std::string_view section,
                    std::string_view bytes, size_t size);

std::string base64_encode(std::string_view bytes);

// Flips one bit of the byte at `offset`.
void flip_byte(const std::filesystem::path& path, uint64_t offset);

}  // namespace velka::updater::testing
