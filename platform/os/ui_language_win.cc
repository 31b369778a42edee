/*
 * Takes the language identifier from Windows and leaves `locale` empty.
 */
#include <windows.h>

#include "platform/os/ui_language.h"

namespace velka::platform {

UiLanguage ui_language() {
  UiLanguage language;
  language.language_id = GetUserDefaultUILanguage();
  return language;
}

}  // namespace velka::platform
