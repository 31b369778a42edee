/*
 * Tests the signature check in three layers. The first feeds hand-written status text to
 * gpgv_status_accepts and needs no keys. SignatureTest builds real .deb and AppImage files, signed
 * by one of two generated publishers or by none, damages or rearranges some, and expects a
 * particular refusal text for each. InstallTest adds the transfer in chunks and the launch, and
 * watches a record file and a counter to see whether an installer was started.
 */
#include "src/main/updater/installer_signer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "src/main/updater/update_commands.h"
#include "src/main/updater/update_texts.h"
#include "testing/updater/test_publisher.h"

namespace velka::updater {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TestPublisher;

// A status as gpgv 2.2 writes it for one good signature by `fpr`'s primary key.
std::string good_status(const std::string& fpr, const std::string& primary = {}) {
  // The VALIDSIG line has twelve words with its prefix, so the last one is read as the primary
  // key. When `primary` is left out, the key is its own primary.
  return "[GNUPG:] NEWSIG\n[GNUPG:] KEY_CONSIDERED " + fpr +
         " 0\n[GNUPG:] SIG_ID x 2026-01-01 1\n[GNUPG:] GOODSIG 99EC881325FA778B Pub <p@v>\n"
         "[GNUPG:] VALIDSIG " +
         fpr + " 2026-01-01 1767225600 0 4 0 22 8 00 " + (primary.empty() ? fpr : primary) + "\n";
}

TEST(GpgvStatusTest, AcceptsExactlyOneGoodSignatureOfThePublisher) {
  // Forty upper-case hex digits are already in normalized form, as gpgv_status_accepts expects of
  // its fingerprint.
  const std::string pub(40, 'A');
  const std::string other(40, 'B');
  struct Case {
    const char* name;
    int exit_code;
    std::string status;
    bool accepted;
  };
  // Most rows start from an acceptable status and spoil one thing, so a wrong verdict points at a
  // single rule. In the row without the prefix, the extra VALIDSIG line must be ignored: counted,
  // it would make two valid signatures and turn the verdict.
  const Case cases[] = {
      {"one good signature", 0, good_status(pub), true},
      {"a signing subkey of the publisher", 0, good_status(other, pub), true},
      {"another key", 0, good_status(other), false},
      {"the publisher's subkey fingerprint is not the publisher", 0, good_status(pub, other),
       false},
      {"exit code 1", 1, good_status(pub), false},
      {"exit code 2", 2, good_status(pub), false},
      {"two signatures", 0, good_status(pub) + good_status(pub), false},
      {"a good one beside another key's", 0, good_status(pub) + good_status(other), false},
      {"nothing valid", 0, "[GNUPG:] NEWSIG\n", false},
      {"valid without good", 0, "[GNUPG:] VALIDSIG " + pub + " d t 0 4 0 22 8 00 " + pub + "\n",
       false},
      {"expired key", 0, good_status(pub) + "[GNUPG:] EXPKEYSIG 99EC881325FA778B Pub\n", false},
      {"revoked key", 0, good_status(pub) + "[GNUPG:] REVKEYSIG 99EC881325FA778B Pub\n", false},
      {"a bad signature beside", 0, good_status(pub) + "[GNUPG:] BADSIG 99EC881325FA778B P\n",
       false},
      {"status lines only count with their prefix", 0, good_status(pub) + "VALIDSIG " + pub + "\n",
       true},
      {"empty", 0, "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gpgv_status_accepts(c.exit_code, c.status, pub), c.accepted) << c.name;
  }
  EXPECT_FALSE(gpgv_status_accepts(0, good_status(pub), "")) << "no publisher configured";
}

TEST(GpgvStatusTest, FingerprintsAreNormalized) {
  // Mixes lower case, single spaces and a double space in the middle.
  EXPECT_EQ(normalize_fingerprint("4997 0cd3 3110 156f bf07  15f4 99ec 8813 25fa 778b"),
            "49970CD33110156FBF0715F499EC881325FA778B");
  EXPECT_EQ(normalize_fingerprint("0x49970CD33110156FBF0715F499EC881325FA778B"),
            "49970CD33110156FBF0715F499EC881325FA778B");
  EXPECT_EQ(normalize_fingerprint("99EC881325FA778B"), "") << "a key id is no fingerprint";
  // Forty characters long, so it is the letter G that voids it and not the length.
  EXPECT_EQ(normalize_fingerprint(std::string(39, 'A') + "G"), "");
  EXPECT_EQ(normalize_fingerprint(""), "");
}

// Two throwaway publishers for the whole suite: ours, and someone else's.
class SignatureTest : public ::testing::Test {
 protected:
  // The key pairs are made once and shared by the tests of the suite, which is why the pointers
  // are static.
  static void SetUpTestSuite() {
    publisher_ = new TestPublisher("Velka Test Publisher");
    stranger_ = new TestPublisher("Someone Else");
  }
  static void TearDownTestSuite() {
    delete publisher_;
    delete stranger_;
  }
  // A failed assertion here keeps the test body from running. `signer_`, `dir_` and `work_` belong
  // to the fixture object, which GoogleTest creates anew for each test, so changes to them do not
  // carry over.
  void SetUp() override {
    ASSERT_TRUE(publisher_->ok() && stranger_->ok()) << "gpg could not make the test keys";
    signer_ = publisher_->signer();
    ASSERT_FALSE(signer_.public_key.empty());
  }

  platform::Result<void> verify(const fs::path& installer) {
    return verify_installer(installer, launch_kind(installer), signer_, work_.path());
  }
  void expect_refused(const fs::path& installer, std::string_view text, const char* what) {
    auto verified = verify(installer);
    // Returns from this helper only, before error() is asked of a success; the calling test goes
    // on with its next case.
    ASSERT_FALSE(verified) << what;
    EXPECT_EQ(verified.error().text, text) << what;
  }
  // What the verifier left behind in its work parent: nothing.
  void TearDown() override { EXPECT_TRUE(fs::is_empty(work_.path())); }

  static TestPublisher* publisher_;
  static TestPublisher* stranger_;
  InstallerSigner signer_;
  TempDir dir_;
  TempDir work_;
};
TestPublisher* SignatureTest::publisher_ = nullptr;
TestPublisher* SignatureTest::stranger_ = nullptr;

// An ar header begins with the member's name, so the first place the name occurs is taken as the
// start of the header. With a 4-byte debian-binary member, the control.tar.xz header is at 8 + 60
// + 4 = 72 and its contents at 132.
uint64_t member_offset(const fs::path& deb, std::string_view member) {
  const std::string bytes = testing::read_all(deb);
  const size_t header = bytes.find(member);
  EXPECT_NE(header, std::string::npos) << member;
  return header + 60;  // the contents follow the 60-byte member header
}

TEST_F(SignatureTest, DebSignedByThePublisherPasses) {
  const fs::path deb = testing::build_deb(dir_.path(), "signed", publisher_);
  auto verified = verify(deb);
  EXPECT_TRUE(verified) << verified.error().text;
}

TEST_F(SignatureTest, DebThatIsNotThePublishersIsRefused) {
  // The flipped bytes lie inside the members' contents, 100 and 20 bytes in, and leave the ar
  // headers whole. The layout can still be read, so the expected text is the invalid one and not
  // the malformed one. Each case builds its own package because flipping changes the file.
  const fs::path flipped = testing::build_deb(dir_.path(), "flipped", publisher_);
  testing::flip_byte(flipped, member_offset(flipped, "data.tar.xz") + 100);
  expect_refused(flipped, kSignatureInvalid, "one byte of data.tar flipped");

  const fs::path control = testing::build_deb(dir_.path(), "control", publisher_);
  testing::flip_byte(control, member_offset(control, "control.tar.xz") + 20);
  expect_refused(control, kSignatureInvalid, "one byte of control.tar flipped");

  expect_refused(testing::build_deb(dir_.path(), "stranger", stranger_), kSignatureInvalid,
                 "signed by another key");
  expect_refused(testing::build_deb(dir_.path(), "unsigned", nullptr), kSignatureMissing,
                 "unsigned");
}

TEST_F(SignatureTest, DebLayoutMustBeTheOneDpkgReads) {
  // Members taken apart and put together again with ar, in another order or with a doubled
  // signature.
  const fs::path signed_deb = testing::build_deb(dir_.path(), "parts", publisher_);
  const fs::path parts = dir_.path() / "parts";
  fs::create_directory(parts);
  // Goes through a shell because `ar x` unpacks into the current folder.
  ASSERT_TRUE(testing::run_tool(
      "sh", {"-c", "cd '" + parts.string() + "' && ar x '" + signed_deb.string() + "'"}));
  // `r` adds the members in the order given, `c` creates the archive without a notice and `D`
  // zeroes times and owners. ar stores only the last part of a path, so "double/_gpgorigin"
  // becomes a member called "_gpgorigin".
  const auto rebuild = [&](const std::string& name, const std::vector<std::string>& members) {
    const fs::path out = dir_.path() / (name + ".deb");
    std::vector<std::string> args = {"rcD", out.string()};
    for (const auto& m : members) args.push_back((parts / m).string());
    EXPECT_TRUE(testing::run_tool("ar", args));
    return out;
  };

  // The control case: taking the package apart and rebuilding it in the same order must still
  // pass. Otherwise the refusals below could stem from the rebuilding and not from the changed
  // layout.
  const fs::path same =
      rebuild("same", {"debian-binary", "control.tar.xz", "data.tar.xz", "_gpgorigin"});
  auto verified = verify(same);
  EXPECT_TRUE(verified) << "GNU ar's own member names are read too: " << verified.error().text;

  // The members are all there with their contents unchanged; the order alone must be enough for a
  // refusal.
  expect_refused(
      rebuild("swapped", {"debian-binary", "data.tar.xz", "control.tar.xz", "_gpgorigin"}),
      kSignatureMalformed, "data before control");
  testing::write_all(parts / "extra", "x");
  expect_refused(
      rebuild("extra", {"debian-binary", "control.tar.xz", "data.tar.xz", "extra", "_gpgorigin"}),
      kSignatureMalformed, "an unreserved member after data.tar");

  const std::string sig = testing::read_all(parts / "_gpgorigin");
  fs::create_directory(parts / "double");
  // The same signature twice in a row, in a member at its usual place. The layout is in order, so
  // the refusal must be the one for an invalid signature.
  testing::write_all(parts / "double" / "_gpgorigin", sig + sig);
  expect_refused(
      rebuild("double", {"debian-binary", "control.tar.xz", "data.tar.xz", "double/_gpgorigin"}),
      kSignatureInvalid, "two publisher signatures in one member");

  testing::write_all(dir_.path() / "text.deb", "not an archive");
  expect_refused(dir_.path() / "text.deb", kSignatureMalformed, "no ar archive");
}

TEST_F(SignatureTest, AppImageSignedByThePublisherPasses) {
  // The fourth argument is the signer, the fifth the publisher whose key is embedded; here no key
  // is embedded, and the check must pass without one.
  const fs::path app =
      testing::build_appimage(VELKA_LAUNCH_PROBE, dir_.path(), "signed", publisher_, nullptr);
  auto verified = verify(app);
  EXPECT_TRUE(verified) << verified.error().text;

  // The key section is not covered and never trusted: whatever it holds changes nothing.
  ASSERT_TRUE(testing::update_section(app, ".sig_key", "anything at all", 8192));
  verified = verify(app);
  EXPECT_TRUE(verified) << verified.error().text;
}

TEST_F(SignatureTest, AppImageThatIsNotThePublishersIsRefused) {
  const fs::path tampered =
      testing::build_appimage(VELKA_LAUNCH_PROBE, dir_.path(), "tampered", publisher_, nullptr);
  // Byte 200 lies past the ELF header, which takes at most 64 bytes, so the file is still
  // recognized as ELF and it is the signature that fails.
  testing::flip_byte(tampered, 200);
  expect_refused(tampered, kSignatureInvalid, "one byte flipped");

  // Signed by a stranger who embedded their own key: the embedded key is never used.
  expect_refused(
      testing::build_appimage(VELKA_LAUNCH_PROBE, dir_.path(), "self", stranger_, stranger_),
      kSignatureInvalid, "self-signed");
  expect_refused(testing::build_appimage(VELKA_LAUNCH_PROBE, dir_.path(), "zero", nullptr, nullptr),
                 kSignatureMissing, "sections present but empty");
  // Calls verify_installer directly to state the kind, which the verify helper would otherwise
  // take from launch_kind. Absent sections must give the same text as empty ones in the case
  // above.
  auto plain =
      verify_installer(VELKA_LAUNCH_PROBE, InstallerKind::kAppImage, signer_, work_.path());
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error().text, kSignatureMissing) << "an ELF without the sections";

  testing::write_all(dir_.path() / "script.AppImage", "#!/bin/sh\necho hi\n");
  expect_refused(dir_.path() / "script.AppImage", kSignatureMalformed, "no ELF");
}

TEST_F(SignatureTest, VerifierProblemsRefuseTheInstaller) {
  // This one package is properly signed and serves the cases up to the unset signer, so each
  // refusal there comes from the altered InstallerSigner.
  const fs::path deb = testing::build_deb(dir_.path(), "signed", publisher_);
  InstallerSigner missing_gpgv = signer_;
  missing_gpgv.gpgv = dir_.path() / "no-such-gpgv";
  auto verified = verify_installer(deb, InstallerKind::kDeb, missing_gpgv, work_.path());
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, kSignatureVerifierUnavailable);

  // A verifier that hangs is given up, not waited for.
  InstallerSigner hanging_gpgv = signer_;
  hanging_gpgv.gpgv = dir_.path() / "hanging-gpgv";
  // `exec` puts sleep in the shell's place, so that killing the started process ends the sleep too
  // and leaves no child behind. Its 60 seconds are far beyond the limit of 500 ms set below.
  testing::write_all(hanging_gpgv.gpgv, "#!/bin/sh\nexec sleep 60\n");
  fs::permissions(hanging_gpgv.gpgv, fs::perms::owner_all);
  hanging_gpgv.gpgv_time_limit = std::chrono::milliseconds(500);
  verified = verify_installer(deb, InstallerKind::kDeb, hanging_gpgv, work_.path());
  ASSERT_FALSE(verified);
  // Waited out, the stand-in would end well with no status: "invalid", not "unavailable".
  EXPECT_EQ(verified.error().text, kSignatureVerifierUnavailable);

  // The fingerprint stays the publisher's while the keyring holds only the stranger's key, so gpgv
  // has no key to check this signature with.
  InstallerSigner wrong_key = signer_;
  wrong_key.public_key = stranger_->public_key();
  verified = verify_installer(deb, InstallerKind::kDeb, wrong_key, work_.path());
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, kSignatureInvalid) << "the fingerprint and key must agree";

  // A default InstallerSigner has neither fingerprint nor key, and is refused before gpgv is
  // considered.
  InstallerSigner unset;
  verified = verify_installer(deb, InstallerKind::kDeb, unset, work_.path());
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, kSignatureNoPublisherKey);

  // A user's own GnuPG setup takes no part: a GNUPGHOME holding the stranger's keys changes
  // nothing.
  const std::string old = std::getenv("GNUPGHOME") ? std::getenv("GNUPGHOME") : "";
  ::setenv("GNUPGHOME", stranger_->home().c_str(), 1);
  const fs::path stranger_deb = testing::build_deb(dir_.path(), "stranger", stranger_);
  // Only stored here: the environment is put back before the assertion, which on failure would
  // leave the test with GNUPGHOME still pointing at the stranger.
  verified = verify(stranger_deb);
  if (old.empty())
    ::unsetenv("GNUPGHOME");
  else
    ::setenv("GNUPGHOME", old.c_str(), 1);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error().text, kSignatureInvalid);
}

// The whole road with the real launch: Base64 chunks in, the signature checked, the installer
// started by its kind (a recording xdg-open first on PATH; the AppImage probe itself).
class InstallTest : public SignatureTest {
 protected:
  void SetUp() override {
    SignatureTest::SetUp();
    const fs::path bin = dir_.path() / "bin";
    fs::create_directory(bin);
    // Shared by both ways of launching: the xdg-open script below writes to it, and the AppImage
    // probe is given the same path through VELKA_LAUNCH_PROBE_RECORD.
    record_ = dir_.path() / "launched";
    // Appends each argument on a line of its own, so a second launch would show up as an
    // additional line.
    testing::write_all(bin / "xdg-open",
                       "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + record_.string() + "'\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    // Kept for TearDown. The test folder goes in front of the old value, so the recording script
    // is found first while other tools can still be found.
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path_).c_str(), 1);
    ::setenv("VELKA_LAUNCH_PROBE_RECORD", record_.c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    ::unsetenv("VELKA_LAUNCH_PROBE_RECORD");
    SignatureTest::TearDown();
  }

  // Takes the same steps as a page: begin with the name and total size, send the chunks in order,
  // then install. An error at any step is returned at once, and the later steps do not run.
  platform::Result<std::string> pass_and_install(const fs::path& installer, std::string name) {
    const std::string bytes = testing::read_all(installer);
    auto path = update_begin(slot_, name, bytes.size(), temp_.path());
    if (!path) return path.error();
    // 3000 is divisible by 3, so each full chunk becomes 4000 Base64 characters without padding;
    // only the last chunk can need some.
    for (size_t at = 0; at < bytes.size(); at += 3000) {
      auto received = update_chunk(slot_, testing::base64_encode(bytes.substr(at, 3000)), {});
      if (!received) return received.error();
    }
    InstallSteps steps;
    // Borrowed from the fixture, so a test can alter `signer_` before installing.
    steps.signer = &signer_;
    steps.work_parent = work_.path();
    steps.start_installer = start_installer_detached;
    // Counts the call in place of starting a timer, so the tests can tell whether an exit was
    // asked for.
    steps.start_exit_timer = [this] { ++exit_timers_; };
    return update_install(slot_, steps);
  }

  // The record's content once the launched child has written it (bounded wait).
  std::string launched() {
    // At most 200 waits of 25 ms, about 5 seconds. If nothing was launched the loop simply ends,
    // and the caller's comparison fails.
    for (int i = 0; i < 200 && !fs::exists(record_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // The shell creates the file before printf writes to it, so existence alone does not mean the
    // line is there yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return testing::read_all(record_);
  }

  TempDir temp_;
  UpdateSlot slot_;
  fs::path record_;
  std::string old_path_;
  int exit_timers_ = 0;
};

TEST_F(InstallTest, SignedDebGoesToTheDesktopsInstaller) {
  const fs::path deb = testing::build_deb(dir_.path(), "signed", publisher_);
  auto installed = pass_and_install(deb, "velka-inventory_1.0.1_all.deb");
  ASSERT_TRUE(installed) << installed.error().text;
  EXPECT_EQ(*installed, (temp_.path() / "velka-update" / "velka-inventory_1.0.1_all.deb").string());
  // The exact match also shows that there was one launch with one argument: the path that
  // update_install returned.
  EXPECT_EQ(launched(), *installed + "\n");
  EXPECT_EQ(exit_timers_, 1);
}

TEST_F(InstallTest, SignedAppImageIsRunItself) {
  const fs::path app =
      testing::build_appimage(VELKA_LAUNCH_PROBE, dir_.path(), "signed", publisher_, nullptr);
  auto installed = pass_and_install(app, "Velka-Inventory.AppImage");
  ASSERT_TRUE(installed) << installed.error().text;
  // The path comes from the probe this time, which was started as the AppImage.
  EXPECT_EQ(launched(), *installed + "\n");
  EXPECT_EQ(exit_timers_, 1);
}

TEST_F(InstallTest, RefusedInstallerIsNotLaunched) {
  const fs::path deb = testing::build_deb(dir_.path(), "stranger", stranger_);
  auto installed = pass_and_install(deb, "velka.deb");
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().text, kSignatureInvalid);
  // The launch is detached, so a child started by mistake would need a moment to leave its record;
  // checking at once could miss it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(fs::exists(record_));
  EXPECT_EQ(exit_timers_, 0);
}

TEST_F(InstallTest, LaunchFailureNamesItsCause) {
  // Built while PATH is still whole. The folder PATH is then set to was never created, so xdg-open
  // cannot be found; TearDown restores the old value.
  const fs::path deb = testing::build_deb(dir_.path(), "signed", publisher_);
  ::setenv("PATH", (dir_.path() / "empty-path").c_str(), 1);
  auto installed = pass_and_install(deb, "velka.deb");
  ASSERT_FALSE(installed);
  // gpgv is configured by absolute path, so the signature check does not depend on PATH and the
  // failure belongs to the launch. The text carries the system's error for a missing file.
  EXPECT_EQ(installed.error().text,
            "Failed to start installer: No such file or directory (os error 2)");
  EXPECT_EQ(exit_timers_, 0);
}

}  // namespace
}  // namespace velka::updater
