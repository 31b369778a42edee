// What only Windows has to tell: the system folder.
#pragma once

#ifdef _WIN32
#include <filesystem>

namespace velka::platform {

// The system folder (GetSystemDirectoryW), where programs such as msiexec.exe are taken from by
// absolute path rather than looked up.
std::filesystem::path system_directory();

}  // namespace velka::platform
#endif
