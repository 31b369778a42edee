#include "src/main/base/installer_language.h"

#include <gtest/gtest.h>

namespace velka::shell {
namespace {

using platform::CapturedOutput;
using platform::Result;

config::ShellConfig shell_like_config() {
  config::ShellConfig config;
  config.product_name = "Velka-inventory";
  config.identifier = "zz.velka.desktop.inventory";
  return config;
}

struct FakeReg {
  std::vector<std::vector<std::string>> calls;
  std::vector<Result<CapturedOutput>> answers;

  CaptureRunner runner() {
    return [this](const std::string& program, const std::vector<std::string>& args) {
      std::vector<std::string> call{program};
      call.insert(call.end(), args.begin(), args.end());
      calls.push_back(call);
      Result<CapturedOutput> answer =
          answers.empty() ? Result<CapturedOutput>(platform::Error::message("x")) : answers.front();
      if (!answers.empty()) answers.erase(answers.begin());
      return answer;
    };
  }
};

Result<CapturedOutput> printed(std::string out, int code = 0) {
  CapturedOutput output;
  output.status.code = code;
  output.out = std::move(out);
  return output;
}

TEST(InstallerLanguageTest, RunsRegOnceWithTheMakersKey) {
  FakeReg reg;
  reg.answers.push_back(
      printed("\r\nHKEY_CURRENT_USER\\Software\\velka\\Velka-inventory\r\n"
              "    Installer Language    REG_SZ    1065\r\n\r\n"));
  EXPECT_EQ(installer_language(shell_like_config(), reg.runner()), "fa");
  ASSERT_EQ(reg.calls.size(), 1u);
  EXPECT_EQ(reg.calls[0],
            (std::vector<std::string>{"reg", "query", "HKCU\\Software\\velka\\Velka-inventory",
                                      "/v", "Installer Language"}));
}

TEST(InstallerLanguageTest, ValuesAndTheirLanguages) {
  struct Case {
    const char* out;
    std::optional<std::string> want;
  } cases[] = {
      {"x 1065", "fa"},
      {"x 1033", "en"},
      {"x 1025", "ar"},
      {"x 41", "fa"},
      {"x 1031", std::nullopt},  // German: a number, but none of the three
      {"x +1033", "en"},
      {"x 0x409", std::nullopt},
      {"x -1033", std::nullopt},
      {"x +", std::nullopt},
      {"x 10a", std::nullopt},
      {"x 4294967296", std::nullopt},
      {"x 4294966281", "en"},          // 0xFFFFFC09: still within 32 bits
      {"x 4294967295", std::nullopt},  // 0xFFFFFFFF: primary 0x3FF
      {"", std::nullopt},
      {"   \n\t  ", std::nullopt},
      {"ERROR: The system was unable to find the specified registry key or value.", std::nullopt},
      {"value\u00a01065", "fa"},  // NO-BREAK SPACE is white space
      {"value\u20281033\u3000", "en"},
      {"value\xff"
       "1065",
       std::nullopt},  // U+FFFD glued to the number
  };
  for (const auto& c : cases) {
    FakeReg reg;
    reg.answers.push_back(printed(c.out));
    EXPECT_EQ(installer_language(shell_like_config(), reg.runner()), c.want) << c.out;
  }
}

TEST(InstallerLanguageTest, ExitStatusIsNotLookedAt) {
  FakeReg reg;
  reg.answers.push_back(printed("x 1033", 1));
  EXPECT_EQ(installer_language(shell_like_config(), reg.runner()), "en");
}

TEST(InstallerLanguageTest, PublisherIsTriedFirstAndANumberEndsTheLookup) {
  config::ShellConfig config = shell_like_config();
  config.publisher = "Velka Ltd";
  EXPECT_EQ(installer_key_names(config), (std::vector<std::string>{"Velka Ltd", "velka"}));

  FakeReg unknown_language;
  unknown_language.answers.push_back(printed("x 1031"));
  unknown_language.answers.push_back(printed("x 1065"));
  EXPECT_EQ(installer_language(config, unknown_language.runner()), std::nullopt);
  EXPECT_EQ(unknown_language.calls.size(), 1u);

  FakeReg no_number;
  no_number.answers.push_back(printed("ERROR"));
  no_number.answers.push_back(printed("x 1025"));
  EXPECT_EQ(installer_language(config, no_number.runner()), "ar");
  ASSERT_EQ(no_number.calls.size(), 2u);
  EXPECT_EQ(no_number.calls[0][2], "HKCU\\Software\\Velka Ltd\\Velka-inventory");
  EXPECT_EQ(no_number.calls[1][2], "HKCU\\Software\\velka\\Velka-inventory");

  FakeReg failed_start;
  failed_start.answers.push_back(platform::Error::message("No such file or directory"));
  failed_start.answers.push_back(printed("x 1033"));
  EXPECT_EQ(installer_language(config, failed_start.runner()), "en");
}

TEST(InstallerLanguageTest, KeyNamesFromTheIdentifier) {
  config::ShellConfig config;
  config.identifier = "zz.velka";
  EXPECT_EQ(installer_key_names(config), (std::vector<std::string>{"velka"}));
  config.identifier = "nodots";
  EXPECT_TRUE(installer_key_names(config).empty());
  FakeReg reg;
  EXPECT_EQ(installer_language(config, reg.runner()), std::nullopt);
  EXPECT_TRUE(reg.calls.empty());
  config.identifier = "zz.velka.desktop.inventory";
  config.product_name.reset();  // an unset product name is the empty text
  reg.answers.push_back(printed("x 1033"));
  EXPECT_EQ(installer_language(config, reg.runner()), "en");
  EXPECT_EQ(reg.calls.at(0)[2], "HKCU\\Software\\velka\\");
}

TEST(InstallerLanguageTest, WithoutRegThereIsNoLanguage) {
  // On this system `reg` is no program: the start fails and gives no language.
  EXPECT_EQ(installer_language(shell_like_config()), std::nullopt);
}

}  // namespace
}  // namespace velka::shell
