/*
 * Drives the update commands against a real temporary directory, with the launcher and exit timer
 * replaced by recorders, so no installer runs and the test process does not exit. The fixture's
 * helpers share one slot, which lets a test begin a download, feed it chunks and try to install it
 * as a page would. Around these stand tests for the percentage, the progress JSON, the launch
 * command of each installer kind and the exit delay. Several tests fix the order of the checks by
 * making two of them fail at once and naming the one that must win.
 */
#include "src/main/updater/update_commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/os/clock.h"
#ifdef _WIN32
#include "platform/os/win_system.h"
#endif
#include "src/main/updater/update_texts.h"
#include "testing/updater/temp_dir.h"

namespace velka::updater {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

class UpdateCommandsTest : public ::testing::Test {
 protected:
  // EXPECT does not stop the test, and ASSERT cannot be used in a function that returns a value,
  // so a failed begin gives an empty string.
  std::string begin(std::string_view name, uint64_t total = 0) {
    auto path = update_begin(slot_, name, total, temp_.path());
    EXPECT_TRUE(path) << path.error().text;
    return path ? *path : std::string();
  }
  platform::Result<uint64_t> chunk(std::string_view data) {
    // Records each progress report, so a test can also show that a failed chunk sent none.
    return update_chunk(slot_, data, [this](const UpdateProgress& p) { events_.push_back(p); });
  }
  // An install whose launch and exit timer are recorded, never run.
  platform::Result<std::string> install(const InstallerSigner& signer) {
    InstallSteps steps;
    steps.signer = &signer;
    steps.work_parent = temp_.path();
    steps.start_installer = [this](const InstallerLaunch& launch) -> platform::Result<void> {
      launches_.push_back(launch);
      return {};
    };
    steps.start_exit_timer = [this] { ++exit_timers_; };
    return update_install(slot_, steps);
  }

  TempDir temp_;
  UpdateSlot slot_;
  std::vector<UpdateProgress> events_;
  std::vector<InstallerLaunch> launches_;
  int exit_timers_ = 0;
  // Names no publisher, so a .deb that passes the size checks is still refused for want of a key.
  const InstallerSigner no_signer_;
};

TEST_F(UpdateCommandsTest, BeginOpensAnEmptyFileInThePrivateFolder) {
  // Only the part after the last separator counts, `..Setup (1).EXE..`; the space and brackets are
  // dropped and the outer dots trimmed, which leaves `Setup1.EXE` with its case kept.
  const std::string path = begin("C:\\Downloads\\..Setup (1).EXE..", 42);
  EXPECT_EQ(path, (temp_.path() / "velka-update" / "Setup1.EXE").string());
  EXPECT_EQ(fs::file_size(path), 0u);
  // Held to the end of the test, so a command added below would have to wait for a lock its own
  // thread holds.
  auto lock = slot_.lock();
  ASSERT_TRUE(lock && lock->download());
  EXPECT_EQ(lock->download()->path, path);
  EXPECT_EQ(lock->download()->total, 42u);
  EXPECT_EQ(lock->download()->received, 0u);
}

TEST_F(UpdateCommandsTest, BeginRefusesBadNamesBeforeTouchingTheDisk) {
  // `...` has nothing left once the dots are trimmed, and `a/` has nothing after the separator.
  // `setup.zip` is a clean name but no known kind, so it gets the other refusal.
  for (const auto& [name, refusal] :
       {std::pair{"...", kBadInstallerName}, std::pair{"a/", kBadInstallerName},
        std::pair{"setup.zip", kUnsupportedInstallerKind}}) {
    auto path = update_begin(slot_, name, 0, temp_.path());
    ASSERT_FALSE(path) << name;
    EXPECT_EQ(path.error().text, refusal) << name;
  }
  EXPECT_FALSE(fs::exists(temp_.path() / "velka-update"));
  EXPECT_FALSE(slot_.lock()->download());
}

TEST_F(UpdateCommandsTest, BeginWhileADownloadIsInProgressRestartsAtZero) {
  const std::string first = begin("one.deb", 10);
  // Gives the first download three bytes, so that the zeros below prove a reset.
  ASSERT_TRUE(chunk("QUJD"));
  const std::string same = begin("one.deb", 0);
  EXPECT_EQ(same, first);
  EXPECT_EQ(fs::file_size(same), 0u) << "the same-named file is truncated";
  EXPECT_EQ(slot_.lock()->download()->received, 0u);
  EXPECT_EQ(slot_.lock()->download()->total, 0u);

  ASSERT_TRUE(chunk("QUJD"));
  const std::string other = begin("two.deb", 0);
  EXPECT_EQ(fs::file_size(first), 3u) << "the dropped download's file is left where it is";
  EXPECT_EQ(slot_.lock()->download()->path, other);
}

TEST_F(UpdateCommandsTest, ChunksAppendAndReportProgressBeforeAnswering) {
  const std::string path = begin("a.deb", 9);
  // The line break inside the chunk is skipped: the two groups decode to ABCDEF, six of nine
  // bytes, which rounds from 66.67 to 67 percent.
  auto received = chunk("QUJD\r\nREVG");
  ASSERT_TRUE(received) << received.error().text;
  EXPECT_EQ(*received, 6u);
  // `R0hJ` decodes to GHI. The `=` ends the decoding, so the characters after it are ignored, even
  // ones that would be refused before it.
  received = chunk("R0hJ=junk-_\x01");
  ASSERT_TRUE(received);
  EXPECT_EQ(*received, 9u);
  EXPECT_EQ(testing::read_all(path), "ABCDEFGHI");
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].received, 6u);
  EXPECT_EQ(events_[0].total, 9u);
  EXPECT_EQ(events_[0].percent, 67);
  EXPECT_EQ(events_[1].percent, 100);

  auto empty = chunk("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, 9u);
  EXPECT_EQ(events_.size(), 3u) << "an empty chunk still reports";
}

TEST_F(UpdateCommandsTest, ChunkFailuresInOrder) {
  // A bad chunk is reported before an empty slot.
  auto bad = chunk("QUJD-");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, kBadBase64);
  auto no_slot = chunk("QUJD");
  ASSERT_FALSE(no_slot);
  EXPECT_EQ(no_slot.error().text, kNoDownloadInProgress);

  const std::string path = begin("a.deb");
  ASSERT_TRUE(chunk("QUJD"));
  // `REVG` alone would decode to DEF, but the chunk is decoded whole before any write, so the bad
  // last character keeps all of it out of the file.
  bad = chunk("REVG-");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text, kBadBase64);
  EXPECT_EQ(testing::read_all(path), "ABC") << "a bad chunk appends nothing";

  // Removes the file behind the slot's back: opening for append must report it missing, since a
  // new file would hold only the later chunks.
  fs::remove(path);
  auto vanished = chunk("REVG");
  ASSERT_FALSE(vanished);
#ifdef _WIN32
  // The wording of a Windows system message depends on the language, so only the error number is
  // compared.
  EXPECT_NE(vanished.error().text.find("(os error 2)"), std::string::npos) << vanished.error().text;
#else
  EXPECT_EQ(vanished.error().text, "No such file or directory (os error 2)");
#endif
  EXPECT_FALSE(fs::exists(path)) << "the file is not made again";
  EXPECT_EQ(slot_.lock()->download()->received, 3u);
  EXPECT_EQ(events_.size(), 1u) << "failed chunks report nothing";
}

TEST(ProgressTest, PercentRounding) {
  struct Case {
    uint64_t received, total;
    int32_t percent;
  };
  // Covers both sides of the rounding (0.5 goes up to 1, 0.25 down to 0), the cap (150 becomes
  // 100), the unknown total in both forms, and the largest integers, where an uncapped cast would
  // overflow.
  const Case cases[] = {
      {1, 3, 33},      {2, 3, 67},     {15, 10, 100},        {5, 0, -1},
      {0, 0, -1},      {0, 7, 0},      {1, 200, 1},          {1, 400, 0},
      {199, 200, 100}, {397, 400, 99}, {UINT64_MAX, 1, 100}, {1, UINT64_MAX, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(progress_percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
  }
}

TEST(ProgressTest, PayloadKeysInDeclaredOrder) {
  EXPECT_EQ(update_progress_json({1048576, 4194304, 25}),
            R"({"received":1048576,"total":4194304,"percent":25})");
  EXPECT_EQ(update_progress_json({3, 0, -1}), R"({"received":3,"total":0,"percent":-1})");
}

TEST_F(UpdateCommandsTest, InstallChecksTheDownloadInOrder) {
  auto none = install(no_signer_);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, kNoDownloadInProgress);

  // Nothing arrived: an empty file is no installer.
  const std::string path = begin("a.deb", 5);
  // File size and count agree at 0 here, so the refusal comes from the test for an empty file. It
  // also comes before the comparison with the announced five bytes.
  auto empty = install(no_signer_);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().text, kIncompleteDownload);

  // Four of five announced bytes: the file agrees with the slot, the announcement does not.
  ASSERT_TRUE(chunk("QUJDRA"));
  // `QUJDRA` is ABCD without padding, so file and count both stand at 4 against a total of 5.
  auto short_download = install(no_signer_);
  ASSERT_FALSE(short_download);
  EXPECT_EQ(short_download.error().text, kSizeMismatch);

  // Edited outside: the file on disk no longer holds what arrived.
  ASSERT_TRUE(chunk("RQ"));
  // `RQ` added the fifth byte, so count and total now agree and only the file, cut to 3 bytes, is
  // wrong.
  fs::resize_file(path, 3);
  auto edited = install(no_signer_);
  ASSERT_FALSE(edited);
  EXPECT_EQ(edited.error().text, kIncompleteDownload);

  // Longer on disk than what arrived counts the same.
  testing::write_all(path, "ABCDEFG");
  edited = install(no_signer_);
  ASSERT_FALSE(edited);
  EXPECT_EQ(edited.error().text, kIncompleteDownload);

  EXPECT_TRUE(launches_.empty());
  EXPECT_EQ(exit_timers_, 0);
}

TEST_F(UpdateCommandsTest, InstallWithUnknownTotalSkipsTheSizeTestAndStillNeedsASignature) {
  begin("a.deb", 0);
  ASSERT_TRUE(chunk("QUJD"));
  // Three bytes on disk match three received and the total of 0 is not compared, so the signature
  // check is what refuses.
  auto refused = install(no_signer_);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kSignatureNoPublisherKey);
  EXPECT_TRUE(launches_.empty());
  EXPECT_EQ(exit_timers_, 0);
  EXPECT_TRUE(slot_.lock()->download()) << "the slot keeps its download after an install";
}

TEST_F(UpdateCommandsTest, UnsignedWindowsInstallersAreRefused) {
  // The OpenPGP publisher vouches for no Windows installer.
  InstallerSigner openpgp_only;
  openpgp_only.fingerprint = std::string(40, 'A');
  openpgp_only.public_key = "key";
  // Adds a certificate digest, so that on Windows the check gets past the missing certificate and
  // judges the file itself.
  InstallerSigner with_certificate = openpgp_only;
  with_certificate.authenticode_sha256 = std::string(64, 'B');
  for (const char* name : {"Setup.exe", "Setup.MSI"}) {
    begin(name, 3);
    // Decodes to three bytes, 4D 5A 90, matching the announced total, so the size checks pass and
    // the signature check is reached.
    ASSERT_TRUE(chunk("TVqQ"));
    auto refused = install(openpgp_only);
    ASSERT_FALSE(refused);
#ifdef _WIN32
    EXPECT_EQ(refused.error().text, kSignatureNoPublisherCertificate) << name;
    // Three bytes are no image Windows can judge: how it says so differs between versions.
    refused = install(with_certificate);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().text,
                ::testing::AnyOf(std::string(kSignatureMissing), std::string(kSignatureInvalid)))
        << name;
#else
    // Elsewhere the answer is the same with and without a certificate: the platform decides first.
    EXPECT_EQ(refused.error().text, kSignatureWindowsOnly) << name;
    refused = install(with_certificate);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, kSignatureWindowsOnly) << name;
#endif
  }
  EXPECT_TRUE(launches_.empty());
}

TEST_F(UpdateCommandsTest, APoisonedSlotRefusesEveryCommand) {
  const std::string path = begin("a.deb");
  try {
    // The exception destroys this guard while the stack unwinds, and that is what poisons the
    // slot.
    auto lock = slot_.lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(slot_.lock());

  // With the file gone as well, the answers below show that chunk and install look at the slot
  // before the disk.
  fs::remove(path);
  // update_begin creates its file before it takes the lock, so b.deb appears even though the
  // command fails.
  auto begun = update_begin(slot_, "b.deb", 0, temp_.path());
  ASSERT_FALSE(begun);
  EXPECT_EQ(begun.error().text, kStatePoisoned);
  EXPECT_TRUE(fs::exists(temp_.path() / "velka-update" / "b.deb")) << "the file stays";
  auto chunked = chunk("QUJD");
  ASSERT_FALSE(chunked);
  EXPECT_EQ(chunked.error().text, kStatePoisoned);
  EXPECT_EQ(chunk("QUJD-").error().text, kBadBase64) << "the chunk is read first";
  auto installed = install(no_signer_);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().text, kStatePoisoned);
}

TEST(InstallerLaunchTest, ByKind) {
  // A name that cmd would read as two commands is only ever a path.
  const fs::path path = fs::path("velka-update") / "Setup&calc.exe";
  const InstallerLaunch exe = installer_launch(path, InstallerKind::kExe);
  EXPECT_EQ(exe.program, path.string());
  EXPECT_EQ(exe.args, (std::vector<std::string>{"/S", "/UPDATE", "/R"}));
  EXPECT_TRUE(exe.options.no_window);

  const fs::path package = fs::path("velka-update") / "Setup.msi";
  const InstallerLaunch msi = installer_launch(package, InstallerKind::kMsi);
#ifdef _WIN32
  // A full path, so no search path decides which msiexec runs.
  EXPECT_EQ(fs::path(msi.program), platform::system_directory() / L"msiexec.exe");
#else
  EXPECT_EQ(msi.program, "msiexec");
#endif
  // The package is an argument here, after `/i`, because msiexec is the program; for an .exe the
  // installer itself is the program.
  EXPECT_EQ(msi.args, (std::vector<std::string>{"/i", package.string(), "/S", "/UPDATE", "/R"}));
  EXPECT_TRUE(msi.options.no_window);

  const InstallerLaunch app = installer_launch("/t/x.AppImage", InstallerKind::kAppImage);
  EXPECT_EQ(app.program, "/t/x.AppImage");
  EXPECT_TRUE(app.args.empty());

  const InstallerLaunch deb = installer_launch("/t/x.deb", InstallerKind::kDeb);
  // A .deb is not run but handed to the desktop's opener, with the path as its single argument.
  EXPECT_EQ(deb.program, "xdg-open");
  EXPECT_EQ(deb.args, std::vector<std::string>{"/t/x.deb"});
  for (const InstallerLaunch* launch : {&exe, &msi, &app, &deb}) {
    EXPECT_EQ(launch->options.stdin_mode, platform::Stdio::kInherit);
    EXPECT_EQ(launch->options.stdout_mode, platform::Stdio::kDiscard);
    EXPECT_EQ(launch->options.stderr_mode, platform::Stdio::kDiscard);
  }
  EXPECT_FALSE(deb.options.no_window);
}

TEST(InstallerLaunchTest, KindFromTheLowerCasedPath) {
  EXPECT_EQ(launch_kind("/t/A.EXE"), InstallerKind::kExe);
  EXPECT_EQ(launch_kind("/t/a.Msi"), InstallerKind::kMsi);
  EXPECT_EQ(launch_kind("/t/a.AppImage"), InstallerKind::kAppImage);
  EXPECT_EQ(launch_kind("/t/a.deb"), InstallerKind::kDeb);
#ifndef _WIN32
  // A path that is not Unicode counts as empty text, which goes to the package branch.
  EXPECT_EQ(launch_kind("/t/\xff/a.exe"), InstallerKind::kDeb);
#endif
}

TEST(InstallerExitTimerTest, AsksForTheExitAfterTheDelay) {
  // Really waits out the delay. The monotonic clock keeps a change of the system time from
  // upsetting the comparison.
  const auto start = platform::monotonic_now();
  int requests = 0;
  installer_exit_timer_body([&] { ++requests; });
  EXPECT_EQ(requests, 1);
  EXPECT_GE(platform::monotonic_now() - start, kInstallerExitDelay);
}

}  // namespace
}  // namespace velka::updater
