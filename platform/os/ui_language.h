// The user's interface language, as each system tells it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velka::platform {

struct UiLanguage {
  // Windows (GetUserDefaultUILanguage): a language identifier whose low 10 bits are the primary
  // language. None elsewhere.
  std::optional<uint16_t> language_id;
  // POSIX: the locale that decides the messages' language ("fa_IR.UTF-8"), the first of LC_ALL,
  // LC_MESSAGES and LANG that is set and not empty; empty when none is, and on Windows.
  std::string locale;
};

UiLanguage ui_language();

}  // namespace velka::platform
