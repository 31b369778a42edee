// Folders that only the current user can use, for files that nobody else may swap or read
// between the moment they are written and the moment they are used.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform {

// What stands at a name that is to be a folder of the user's alone.
enum class PrivateDirectory {
  ready,        // the user's own folder, with rights for the user alone
  not_private,  // a link, something other than a folder, or another user's: left as it is
};

// Makes `dir` (whose parent exists) a folder of the user's alone, or takes the one standing
// there. POSIX: a new folder is 0700 whatever the umask; an existing one must be a folder, not a
// link, owned by the user, and looser rights are tightened to 0700. Windows: the folder is made
// when missing and taken as it is (the temporary folder there is under the user's profile).
Result<PrivateDirectory> make_private_directory(const std::filesystem::path& dir);

// A new folder private to the user under `parent`, named `prefix` and a fresh random part.
Result<std::filesystem::path> make_private_temp_directory(const std::filesystem::path& parent,
                                                          std::string_view prefix);

// Lets the owner alone read, write and run `file` (mode 0700 on POSIX); nothing on Windows,
// where any file may be run.
Result<void> make_owner_executable(const std::filesystem::path& file);

}  // namespace velka::platform
