/*
 * Chooses the window title from the interface language. Both platforms end in
 * title_for_language_id: Windows passes its language identifier, while elsewhere a locale name is
 * taken from the environment and reduced to a primary language first.
 */
#include "src/main/app_title.h"

#include "platform/os/env.h"
#include "src/main/main_texts.h"

#ifdef _WIN32
#include "platform/os/win_system.h"
#endif

namespace velka::shell {

std::string title_for_language_id(uint16_t language_id) {
  if ((language_id & 0x3FF) == kPrimaryLanguagePersian) return std::string(kTitlePersian);
  return std::string(kTitleInventory);
}

uint16_t primary_language_of_locale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
  return language == "fa" ? kPrimaryLanguagePersian : kPrimaryLanguageNeutral;
}

std::string ui_locale_from_environment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const platform::EnvVar var = platform::get_env_var(name);
    // An empty variable is passed over like an unset one, so an empty LC_ALL leaves the choice to
    // LC_MESSAGES and then LANG.
    if (var.is_text() && !var.value.empty()) return var.value;
  }
  return {};
}

std::string app_title() {
#ifdef _WIN32
  return title_for_language_id(platform::ui_language_id());
#else
  return title_for_language_id(primary_language_of_locale(ui_locale_from_environment()));
#endif
}

}  // namespace velka::shell
