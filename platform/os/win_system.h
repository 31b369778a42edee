// What only Windows has to tell: the user's interface language and the system folder.
#pragma once

#ifdef _WIN32
#include <cstdint>
#include <filesystem>

namespace velka::platform {

// GetUserDefaultUILanguage: a language identifier whose low 10 bits are the primary language.
uint16_t ui_language_id();

// The system folder (GetSystemDirectoryW), where programs such as msiexec.exe are taken from by
// absolute path rather than looked up.
std::filesystem::path system_directory();

}  // namespace velka::platform
#endif
