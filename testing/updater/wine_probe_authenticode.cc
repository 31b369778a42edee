// Puts one file to the updater's Authenticode check for the Wine tests: given the file and the
// publisher certificate's SHA-256 hash, it prints the updater's answer ("accepted" or the
// refusal), then what WinVerifyTrust said and whom it named as the signer.
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/os/authenticode.h"
#include "platform/os/env.h"
#include "platform/os/file.h"
#include "platform/os/sha256.h"
#include "platform/os/wide.h"
#include "src/main/updater/installer_name.h"
#include "src/main/updater/installer_signer.h"

int main() {
  namespace platform = velka::platform;
  namespace updater = velka::updater;
  const auto args = platform::command_line_args();
  if (args.size() != 3) return 2;
  const std::filesystem::path file = platform::to_wide(args[1]);

  updater::InstallerSigner signer;
  signer.authenticode_sha256 = args[2];
  const auto verified = updater::verify_installer(file, updater::InstallerKind::kExe, signer,
                                                  platform::temp_directory());
  platform::write_stdout_line(verified ? std::string("accepted") : verified.error().text);

  const platform::AuthenticodeCheck check = platform::check_authenticode(file);
  platform::Sha256 sha;
  sha.update(check.signer_certificate);
  const auto digest = sha.finish();
  char status[16];
  std::snprintf(status, sizeof status, "0x%08lx", static_cast<unsigned long>(check.status));
  platform::write_stdout_line("status " + std::string(status) + " verdict " +
                              std::to_string(static_cast<int>(check.verdict)));
  platform::write_stdout_line("signer " + (check.signer_certificate.empty() || !digest
                                               ? std::string("-")
                                               : platform::Sha256::hex(*digest)));
  platform::write_stdout_line("subject " + check.signer_subject);
  return 0;
}
