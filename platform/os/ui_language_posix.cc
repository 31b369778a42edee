/*
 * Reads the message locale from the environment: the first variable with non-empty text wins, and
 * later ones are not read.
 */
#include "platform/os/ui_language.h"

#include "platform/os/env.h"

namespace velka::platform {

UiLanguage ui_language() {
  UiLanguage language;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    EnvVar var = get_env_var(name);
    if (var.is_text() && !var.value.empty()) {
      language.locale = std::move(var.value);
      break;
    }
  }
  return language;
}

}  // namespace velka::platform
