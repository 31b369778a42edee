/*
 * Tests the title from a language identifier, from a locale name, and from the process environment
 * through app_title(). The environment test is built outside Windows only and runs on a fixture
 * that clears the three locale variables first and puts them back afterwards. The machine's own
 * locale therefore can't sway the result, and the changes don't leak into later tests even when an
 * assertion stops the body early.
 */
#include "src/main/base/app_title.h"

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "platform/os/ui_language.h"

namespace velka::shell {
namespace {

// Spelled as code points, so the expected text can be checked letter by letter whatever way an
// editor shows right-to-left script. Nine letters of two UTF-8 bytes each make the size of 18
// tested below.
const std::string kPersian = "\u0627\u0646\u0628\u0627\u0631\u062F\u0627\u0631\u06CC";

TEST(AppTitleTest, PersianWhateverTheSublanguage) {
  EXPECT_EQ(kPersian.size(), 18u);
  EXPECT_EQ(title_for_language_id(0x0429), kPersian);
  EXPECT_EQ(title_for_language_id(0x0029), kPersian);
  EXPECT_EQ(title_for_language_id(0x0829), kPersian);
  EXPECT_EQ(title_for_language_id(0x0409), "Inventory");
  EXPECT_EQ(title_for_language_id(0x0401), "Inventory");  // Arabic
  EXPECT_EQ(title_for_language_id(0x0000), "Inventory");
}

TEST(AppTitleTest, LocaleNames) {
  struct Case {
    const char* locale;
    uint16_t primary;
  } cases[] = {
      {"fa_IR.UTF-8", kPrimaryLanguagePersian}, {"fa", kPrimaryLanguagePersian},
      {"fa_AF", kPrimaryLanguagePersian},       {"fa.UTF-8", kPrimaryLanguagePersian},
      {"fa@latin", kPrimaryLanguagePersian},    {"en_US.UTF-8", kPrimaryLanguageNeutral},
      {"ar_EG.UTF-8", kPrimaryLanguageNeutral}, {"C", kPrimaryLanguageNeutral},
      {"POSIX", kPrimaryLanguageNeutral},       {"", kPrimaryLanguageNeutral},
      {"far_XX", kPrimaryLanguageNeutral},      {"ff_SN", kPrimaryLanguageNeutral},
  };
  for (const auto& c : cases)
    EXPECT_EQ(primary_language_of_locale(c.locale), c.primary) << c.locale;
}

#ifndef _WIN32
// Windows reads the interface language from the system, not from these variables: its test runs
// the built program under Wine with a Persian locale (tests/wine).
class AppTitleEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      // Values are saved in the order of kNames, and TearDown pairs the two by index.
      saved_.push_back(platform::get_env_var(name));
      (void)platform::unset_env_var(name);
    }
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kNames); ++i) {
      // A variable that was unset is removed again, not restored as an empty one.
      if (saved_[i].is_set()) {
        (void)platform::set_env_var(kNames[i], saved_[i].value);
      } else {
        (void)platform::unset_env_var(kNames[i]);
      }
    }
  }
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::vector<platform::EnvVar> saved_;
};

TEST_F(AppTitleEnvTest, FirstSetAndNonEmptyOfLcAllLcMessagesLang) {
  EXPECT_EQ(app_title(), "Inventory");
  // The variables are set from the lowest rank to the highest, so each step has to override the
  // one before: LANG gives Persian, LC_MESSAGES turns the title to English, and LC_ALL turns it
  // back.
  ASSERT_TRUE(platform::set_env_var("LANG", "fa_IR.UTF-8"));
  EXPECT_EQ(app_title(), kPersian);
  ASSERT_TRUE(platform::set_env_var("LC_MESSAGES", "en_US.UTF-8"));
  EXPECT_EQ(app_title(), "Inventory");
  ASSERT_TRUE(platform::set_env_var("LC_ALL", "fa_IR"));
  EXPECT_EQ(app_title(), kPersian);
  ASSERT_TRUE(platform::set_env_var("LC_ALL", ""));  // empty: the next one decides
  EXPECT_EQ(platform::ui_language().locale, "en_US.UTF-8");
  EXPECT_EQ(app_title(), "Inventory");
}

#endif

}  // namespace
}  // namespace velka::shell
