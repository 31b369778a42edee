/*
 * Decides whether an installer carries the publisher's signature. verify_installer chooses by
 * kind: .exe and .msi go through the platform's Authenticode check against a certificate hash,
 * while .deb and .AppImage have their signature and signed bytes extracted into a private folder
 * for gpgv. gpgv's exit code alone does not settle it; gpgv_status_accepts also reads the status
 * lines and compares the fingerprint. A step that fails ends the check with a refusal.
 */
#include "src/main/updater/installer_signer.h"

#include "platform/os/authenticode.h"
#include "src/main/updater/authenticode_signer.h"

#include <cctype>
#include <string>
#include <vector>

#include "platform/os/file.h"
#include "platform/os/process.h"
#include "src/main/updater/package_reader.h"
#include "src/main/updater/private_folder.h"
#include "src/main/updater/signed_payload.h"
#include "src/main/updater/update_texts.h"

namespace velka::updater {

using platform::Error;
using platform::Result;

namespace {

Error refused(std::string_view text) {
  return Error::message(std::string(text));
}

// The words are views into `line`, so its text must outlive them. Runs of spaces yield no empty
// words, which keeps the word positions used by gpgv_status_accepts steady.
std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t begin = line.find_first_not_of(' ', at);
    if (begin == std::string_view::npos) break;
    size_t end = line.find(' ', begin);
    if (end == std::string_view::npos) end = line.size();
    words.push_back(line.substr(begin, end - begin));
    at = end;
  }
  return words;
}

Result<void> check_authenticode(const std::filesystem::path& installer,
                                const InstallerSigner& signer) {
  // Authenticode needs WinVerifyTrust, which only Windows has; nothing elsewhere can vouch for
  // such a file, and nothing there could run it either.
  if (!platform::authenticode_supported()) return refused(kSignatureWindowsOnly);
  const std::string certificate = normalize_certificate_hash(signer.authenticode_sha256);
  if (certificate.empty()) return refused(kSignatureNoPublisherCertificate);
  return authenticode_accepts(platform::check_authenticode(installer), certificate);
}

Result<void> check_openpgp(const std::filesystem::path& installer, InstallerKind kind,
                           const InstallerSigner& signer, const std::string& fingerprint,
                           const std::filesystem::path& work_parent) {
  // Has to stay alive until gpgv has ended, because the keyring, the home and the extracted files
  // all lie beneath it.
  auto work = PrivateWorkFolder::create(work_parent);
  if (!work) return signature_not_checked(work.error());
  const std::filesystem::path home = work->path() / "home";
  const std::filesystem::path keyring = work->path() / "publisher.gpg";
  const SignedPayloadFiles payload{work->path() / "signature", work->path() / "signed-data"};

  if (auto made = platform::create_directories(home); !made) {
    return signature_not_checked(made.error());
  }
  auto key_file = platform::create_exclusive(keyring);
  if (!key_file) return signature_not_checked(key_file.error());
  if (auto written = platform::write_bytes(*key_file, signer.public_key); !written) {
    return signature_not_checked(written.error());
  }
  key_file->close();

  auto extracted = kind == InstallerKind::kDeb ? extract_deb_payload(installer, payload)
                                               : extract_appimage_payload(installer, payload);
  // Passed on unchanged, so that a missing and a malformed signature keep their separate texts.
  if (!extracted) return extracted.error();

  // An empty home of our own, so that no keyring, option file or agent of the user's takes part;
  // the one keyring is the publisher key, by absolute path.
  const std::vector<std::string> args = {
      "--homedir",          home.string(), "--keyring", keyring.string(),
      "--status-fd",        "1",           "--",        payload.signature.string(),
      payload.data.string()};
  platform::ProcessOptions options;
  options.time_limit = signer.gpgv_time_limit;
  auto run = platform::run_and_capture(signer.gpgv.string(), args, options);
  // Covers a verifier that cannot be started as well as one that overruns the time limit.
  if (!run) return refused(kSignatureVerifierUnavailable);
  // A process that ended without an exit code counts as -1, which is refused like any other
  // nonzero code.
  const int code = run->status.code.value_or(-1);
  if (!gpgv_status_accepts(code, run->out, fingerprint)) return refused(kSignatureInvalid);
  return {};
}

}  // namespace

std::string normalize_fingerprint(std::string_view fingerprint) {
  if (fingerprint.substr(0, 2) == "0x" || fingerprint.substr(0, 2) == "0X") {
    fingerprint.remove_prefix(2);
  }
  std::string hex;
  for (char c : fingerprint) {
    if (c == ' ') continue;
    // One foreign character voids the whole value. The cast is needed because the <cctype>
    // functions are undefined for negative char values.
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    hex.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  // Counted after the prefix and spaces are gone; a 16-digit key id therefore comes back empty.
  if (hex.size() != 40 && hex.size() != 64) return {};
  return hex;
}

bool gpgv_status_accepts(int exit_code, std::string_view status, std::string_view fingerprint) {
  // normalize_fingerprint answers empty for unusable input, so without this test an empty
  // `fingerprint` would equal a malformed key in the comparison below.
  if (exit_code != 0 || fingerprint.empty()) return false;
  int good = 0;
  int valid = 0;
  bool valid_matches = false;
  size_t at = 0;
  while (at < status.size()) {
    size_t end = status.find('\n', at);
    if (end == std::string_view::npos) end = status.size();
    const std::vector<std::string_view> words = split_words(status.substr(at, end - at));
    at = end + 1;
    if (words.size() < 2 || words[0] != "[GNUPG:]") continue;
    const std::string_view keyword = words[1];
    if (keyword == "GOODSIG") {
      ++good;
    } else if (keyword == "VALIDSIG") {
      ++valid;
      // VALIDSIG <fpr> <date> <timestamp> <expire> <version> <reserved> <pubkey-algo>
      //          <hash-algo> <class> [<primary-key-fpr>]
      if (words.size() >= 3) {
        // Positions include the prefix and the keyword: the signing key is word 2 and the primary
        // key word 11, present only when the line has at least 12 words. A signature by a subkey
        // is thus judged by its primary key.
        const std::string_view key = words.size() >= 12 ? words[11] : words[2];
        valid_matches = normalize_fingerprint(key) == fingerprint;
      }
    } else if (keyword == "BADSIG" || keyword == "ERRSIG" || keyword == "EXPSIG" ||
               keyword == "EXPKEYSIG" || keyword == "REVKEYSIG") {
      // Final, whatever good signatures were counted before or would follow.
      return false;
    }
  }
  // Two signatures are refused even when both are the publisher's, as the counts would then be 2.
  return good == 1 && valid == 1 && valid_matches;
}

Result<void> verify_installer(const std::filesystem::path& installer, InstallerKind kind,
                              const InstallerSigner& signer,
                              const std::filesystem::path& work_parent) {
  switch (kind) {
    case InstallerKind::kExe:
    case InstallerKind::kMsi:
      return check_authenticode(installer, signer);
    case InstallerKind::kAppImage:
    case InstallerKind::kDeb: {
      // Checked before any folder is made or process started, so an unset signer costs nothing.
      // The normalized form is what gpgv_status_accepts compares with.
      const std::string fingerprint = normalize_fingerprint(signer.fingerprint);
      if (fingerprint.empty() || signer.public_key.empty()) {
        return refused(kSignatureNoPublisherKey);
      }
      return check_openpgp(installer, kind, signer, fingerprint, work_parent);
    }
  }
  return refused(kSignatureInvalid);
}

}  // namespace velka::updater
