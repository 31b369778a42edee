/*
 * Works on the environment, command line and program path through the wide Windows calls,
 * converting between UTF-8 and UTF-16 at the edge. Calls that may need more room than first given
 * are repeated with a larger buffer until the answer fits.
 */
#include <windows.h>

#include <shellapi.h>

#include "platform/os/env.h"
#include "platform/os/wide.h"

namespace velka::platform {

std::filesystem::path EnvVar::os_path() const {
  return std::filesystem::path(to_wide(value));
}

std::vector<std::string> command_line_args() {
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  if (argv == nullptr) return args;
  for (int i = 0; i < count; ++i) args.push_back(from_wide(argv[i]));
  // The pointers and their strings share one block, so a single LocalFree releases them all, once
  // they have been converted.
  LocalFree(argv);
  return args;
}

EnvVar get_env_var(std::string_view name) {
  const std::wstring wide_name = to_wide(name);
  std::wstring buffer(256, L'\0');
  for (;;) {
    // A result of 0 means either an empty value or no variable. Clearing the error first keeps a
    // stale ERROR_ENVVAR_NOT_FOUND from making an empty value look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), buffer.data(),
                                            static_cast<DWORD>(buffer.size()));
    if (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
    // On success n leaves out the terminator; when the buffer is too small it is the size needed
    // with it. A value of 300 characters first gives 301, then 300 in a buffer of 301. Looping
    // also covers a value that grows between calls.
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(n);
  }
  EnvVar var;
  var.kind = is_valid_utf16(buffer) ? EnvVar::Kind::kText : EnvVar::Kind::kNotUnicode;
  var.value = from_wide(buffer);
  return var;
}

namespace {
bool valid_name(std::string_view name) {
  return !name.empty() && name.find('=') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}
}  // namespace

Result<void> set_env_var(std::string_view name, std::string_view value) {
  if (!valid_name(name) || value.find('\0') != std::string_view::npos) {
    return Error::from_win32(ERROR_INVALID_PARAMETER);
  }
  if (!SetEnvironmentVariableW(to_wide(name).c_str(), to_wide(value).c_str())) {
    return Error::last_win32();
  }
  return {};
}

Result<void> unset_env_var(std::string_view name) {
  if (!valid_name(name)) return Error::from_win32(ERROR_INVALID_PARAMETER);
  // A null value deletes the variable; one that was not there counts as success.
  if (!SetEnvironmentVariableW(to_wide(name).c_str(), nullptr) &&
      GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
    return Error::last_win32();
  }
  return {};
}

Result<std::filesystem::path> executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return Error::last_win32();
    // A path that does not fit is cut and n equals the buffer size, so the buffer doubles, from
    // 260 to 520 and on.
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::filesystem::path temp_directory() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buffer);
  // Above MAX_PATH + 1, n is a size needed rather than a length written, so the buffer holds no
  // usable path.
  if (n == 0 || n > MAX_PATH + 1) return std::filesystem::path(L"C:\\Windows\\Temp");
  return std::filesystem::path(std::wstring(buffer, n));
}

}  // namespace velka::platform
