// The window title in the user's interface language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velka::shell {

// Primary language of a Windows language identifier (LANGID AND 0x3FF).
inline constexpr uint16_t kPrimaryLanguagePersian = 0x29;
inline constexpr uint16_t kPrimaryLanguageNeutral = 0x00;

// "انبارداری" for Persian, whatever the sublanguage; "Inventory" for every other language.
std::string app_title();
std::string title_for_language_id(uint16_t language_id);

// Where the system names a locale rather than a language identifier (POSIX): the primary
// language of a locale name such as "fa_IR.UTF-8" ("fa" gives Persian; anything else, "C" and
// "POSIX" included, neutral).
uint16_t primary_language_of_locale(std::string_view locale);

}  // namespace velka::shell
