// Paths as text, and the system's own programs.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velka::platform {

// The path as UTF-8 text, or empty when it is not valid Unicode (bytes that are not UTF-8 on
// POSIX, a lone surrogate on Windows).
std::string path_text(const std::filesystem::path& path);

// The path as an argument for the child-process calls of process.h: the system's own bytes on
// POSIX, where any bytes pass; its UTF-8 text on Windows (empty when it has none).
std::string path_argument(const std::filesystem::path& path);

// The program `name` of the system itself, as a program argument of process.h. Windows: the
// file name.exe in the system folder, by absolute path, since a name alone would be looked up in
// the program's own folder and the current one first. Elsewhere: the name, looked up on PATH.
std::string system_program(std::string_view name);

}  // namespace velka::platform
