// Folders that only the current user can use, for files that nobody else may swap or read
// between the moment they are written and the moment they are used.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform {

// A named folder of the user's alone is made or claimed with create_private_directory and
// claim_private_directory (file.h).

// A new folder private to the user under `parent`, named `prefix` and a fresh random part.
Result<std::filesystem::path> make_private_temp_directory(const std::filesystem::path& parent,
                                                          std::string_view prefix);

// Lets the owner alone read, write and run `file` (mode 0700 on POSIX); nothing on Windows,
// where any file may be run.
Result<void> make_owner_executable(const std::filesystem::path& file);

}  // namespace velka::platform
