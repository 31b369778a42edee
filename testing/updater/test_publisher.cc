/*
 * Builds signing keys, packages and damaged files for the signature tests by running the real
 * command-line tools. A TestPublisher creates a key in its own home folder and keeps the
 * fingerprint, which its export and signing calls then use to pick the key. build_deb and
 * build_appimage take such publishers and leave their results in the caller's folder. A tool
 * failure is recorded as a test failure and the helper returns early, so a returned path doesn't
 * prove that the file is complete.
 */
#include "testing/updater/test_publisher.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/os/process.h"

namespace velka::updater::testing {

namespace fs = std::filesystem;

namespace {

platform::Result<platform::CapturedOutput> capture(const std::string& program,
                                                   const std::vector<std::string>& args) {
  return platform::run_and_capture(program, args);
}

// Returns the tool's standard output. On failure it marks the test as failed and returns an empty
// string, which callers must be able to take.
std::string capture_out(const std::string& program, const std::vector<std::string>& args) {
  auto run = capture(program, args);
  if (!run || !run->status.success()) {
    ADD_FAILURE() << program << " failed: " << (run ? run->err : run.error().text);
    return {};
  }
  return run->out;
}

}  // namespace

bool run_tool(const std::string& program, const std::vector<std::string>& args) {
  auto run = capture(program, args);
  // A tool that could not start has no captured output, so this case reports the start error; a
  // non-zero exit reports the tool's stderr instead.
  if (!run) {
    ADD_FAILURE() << program << " cannot start: " << run.error().text;
    return false;
  }
  if (!run->status.success()) {
    ADD_FAILURE() << program << " failed: " << run->err;
    return false;
  }
  return true;
}

// On any failure fingerprint_ stays empty, which is what ok() tests. The empty passphrase together
// with --batch lets gpg create the key without a prompt, and "never" gives the key no expiry.
TestPublisher::TestPublisher(std::string_view name) {
  const std::string home = home_.path().string();
  if (!run_tool("gpg", {"--homedir", home, "--batch", "--passphrase", "", "--quick-gen-key",
                        std::string(name) + " <" + std::string(name) + "@velka.test>", "ed25519",
                        "sign", "never"})) {
    return;
  }
  const std::string listing =
      capture_out("gpg", {"--homedir", home, "--batch", "--with-colons", "--list-keys"});
  // fpr:::::::::<fingerprint>: — the first one is the primary key's.
  const size_t at = listing.find("\nfpr:");
  if (at == std::string::npos) return;
  // `at` points to the newline and "\nfpr:" is 5 characters long, so the search starts behind the
  // first colon and skips the empty fields. For "\nfpr:::::::::AB12:" it stops at A, and the next
  // colon ends the value, giving "AB12".
  const size_t begin = listing.find_first_not_of(':', at + 5);
  fingerprint_ = listing.substr(begin, listing.find(':', begin) - begin);
}

TestPublisher::~TestPublisher() {
  // Runs while home_ still exists, because members are destroyed after the destructor's body. The
  // agent is thus asked to stop before its folder is deleted.
  auto ignored = capture("gpgconf", {"--homedir", home_.path().string(), "--kill", "gpg-agent"});
  (void)ignored;
}

// Without --armor gpg exports the key in binary form. If the export fails, the test is marked as
// failed and the result is empty.
std::string TestPublisher::public_key() const {
  return capture_out("gpg",
                     {"--homedir", home_.path().string(), "--batch", "--export", fingerprint_});
}

InstallerSigner TestPublisher::signer() const {
  InstallerSigner signer;
  signer.fingerprint = fingerprint_;
  signer.public_key = public_key();
  return signer;
}

bool TestPublisher::sign(const fs::path& data, const fs::path& signature, bool armor) const {
  // --yes lets gpg overwrite an existing signature file, so a test can sign the same path twice.
  std::vector<std::string> args = {
      "--homedir",  home_.path().string(), "--batch",  "--yes",           "--local-user",
      fingerprint_, "--detach-sign",       "--output", signature.string()};
  if (armor) args.push_back("--armor");
  args.push_back(data.string());
  return run_tool("gpg", args);
}

fs::path build_deb(const fs::path& dir, std::string_view name, const TestPublisher* signer) {
  const fs::path root = dir / (std::string(name) + ".root");
  fs::create_directories(root / "DEBIAN");
  fs::create_directories(root / "opt" / "velka");
  write_all(root / "DEBIAN" / "control",
            "Package: velka-inventory-test\nVersion: 1.0.1\nArchitecture: all\n"
            "Maintainer: Test <test@velka.test>\nDescription: updater test package\n");
  std::string payload;
  // Writes 5000 lines of different numbers (0, 7919, 15838 and so on), so the package holds a
  // payload of some size that is the same on each run. The largest product, 4999 * 7919 =
  // 39587081, fits an int.
  for (int i = 0; i < 5000; ++i) payload += std::to_string(i * 7919) + "\n";
  write_all(root / "opt" / "velka" / "payload", payload);
  const fs::path deb = dir / (std::string(name) + ".deb");
  if (!run_tool("dpkg-deb", {"-Zxz", "--root-owner-group", "-b", root.string(), deb.string()})) {
    return deb;
  }
  if (signer != nullptr) {
    // `env` sets GNUPGHOME for this one process only, which points the signing at the publisher's
    // key without changing the test's own environment.
    run_tool("env", {"GNUPGHOME=" + signer->home().string(), "debsigs", "--sign=origin", "-k",
                     signer->fingerprint(), deb.string()});
  }
  return deb;
}

bool update_section(const fs::path& elf, std::string_view section, std::string_view bytes,
                    size_t size) {
  const fs::path content = elf.string() + ".section";
  std::string padded(bytes);
  // Content that is too long is refused, since resize would otherwise cut it off. Shorter content
  // is filled up: 300 bytes with a size of 1024 get 724 NULs.
  if (padded.size() > size) {
    ADD_FAILURE() << "section content too large";
    return false;
  }
  padded.resize(size, '\0');
  write_all(content, padded);
  // With no output name objcopy rewrites the ELF in place. Keeping the section at its full size
  // leaves room for later updates of the same length.
  const bool ok = run_tool(
      "objcopy", {"--update-section", std::string(section) + "=" + content.string(), elf.string()});
  fs::remove(content);
  return ok;
}

// The order of steps matters: add both zero sections, take the digest, sign it, and only then fill
// the sections. Filling either one earlier would change the bytes that the digest covers.
fs::path build_appimage(const fs::path& program, const fs::path& dir, std::string_view name,
                        const TestPublisher* signer, const TestPublisher* embedded_key) {
  const fs::path out = dir / (std::string(name) + ".AppImage");
  // These two names don't depend on `name`, so builds in the same folder rewrite them with the
  // same content.
  const fs::path zeros_sig = dir / "zeros-1k";
  const fs::path zeros_key = dir / "zeros-8k";
  write_all(zeros_sig, std::string(1024, '\0'));
  write_all(zeros_key, std::string(8192, '\0'));
  if (!run_tool("objcopy", {"--add-section", ".sha256_sig=" + zeros_sig.string(), "--add-section",
                            ".sig_key=" + zeros_key.string(), program.string(), out.string()})) {
    return out;
  }
  if (signer == nullptr) return out;
  // With both sections still zero, the file is exactly what the digest covers.
  const std::string sum = capture_out("sha256sum", {out.string()});
  const fs::path digest = dir / (std::string(name) + ".digest");
  // sha256sum prints the digest, then the file name. The first 64 characters are the hex digest
  // alone, and it is this text, without a newline, that gets signed.
  write_all(digest, sum.substr(0, 64));
  const fs::path signature = dir / (std::string(name) + ".digest.asc");
  if (!signer->sign(digest, signature, /*armor=*/true)) return out;
  update_section(out, ".sha256_sig", read_all(signature), 1024);
  // The embedded key may belong to a different publisher than the signer, which allows a file
  // whose own key does not match its signature.
  if (embedded_key != nullptr) {
    const std::string armored =
        capture_out("gpg", {"--homedir", embedded_key->home().string(), "--batch", "--armor",
                            "--export", embedded_key->fingerprint()});
    update_section(out, ".sig_key", armored, 8192);
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  size_t i = 0;
  // Comparing i + 2 with the size avoids size() - 2, which would wrap around for inputs shorter
  // than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts to uint8_t stop bytes from 0x80 up from being sign-extended into the neighbouring
    // bits. Three bytes form 24 bits, read out as four groups of 6: "Man" gives "TWFu".
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) |
                       (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) text.push_back(kAlphabet[(v >> s) & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // One or two leftover bytes are placed at the top of the 24 bits and padded: "M" gives "TQ=="
    // and "Ma" gives "TWE=".
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    text.push_back(kAlphabet[(v >> 18) & 63]);
    text.push_back(kAlphabet[(v >> 12) & 63]);
    text.push_back(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    text.push_back('=');
  }
  return text;
}

// Changes the lowest bit, so a second call at the same offset restores the file. With an offset
// past the end the read fails and the file stays as it was.
void flip_byte(const fs::path& path, uint64_t offset) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekg(static_cast<std::streamoff>(offset));
  char c = 0;
  file.read(&c, 1);
  c = static_cast<char>(c ^ 0x01);
  // The read moved the shared file position on by one, so it has to go back before the write; the
  // seek is also required between reading and writing on one stream.
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(&c, 1);
}

}  // namespace velka::updater::testing
