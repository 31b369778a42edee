/*
 * Picks one of two window titles by primary language. app_title() uses the system's language
 * identifier when there is one and otherwise derives the primary language from the locale name.
 */
#include "src/main/base/app_title.h"

#include "platform/os/ui_language.h"

namespace velka::shell {
namespace {

constexpr std::string_view kTitleInventory = "Inventory";
constexpr std::string_view kTitlePersian = "انبارداری";

}  // namespace

std::string title_for_language_id(uint16_t language_id) {
  // The mask drops the sublanguage bits: 0x0429 and 0x0829 both leave 0x29.
  if ((language_id & 0x3FF) == kPrimaryLanguagePersian) return std::string(kTitlePersian);
  return std::string(kTitleInventory);
}

uint16_t primary_language_of_locale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  // The whole part before the separator has to match, so "far_XX" is neutral. Without a separator,
  // substr gets npos and keeps the full name.
  return language == "fa" ? kPrimaryLanguagePersian : kPrimaryLanguageNeutral;
}

std::string app_title() {
  const platform::UiLanguage language = platform::ui_language();
  return title_for_language_id(language.language_id ? *language.language_id
                                                    : primary_language_of_locale(language.locale));
}

}  // namespace velka::shell
