/*
 * Turns system error numbers into Error values whose text ends in the number, and classifies them
 * by comparing the code. The POSIX and Windows branches exclude each other; on Windows, last_win32
 * feeds from_win32, which writes the same " (os error N)" ending as from_errno.
 */
#include "platform/os/result.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "platform/os/wide.h"
#endif

namespace velka::platform {

#ifndef _WIN32
Error Error::from_errno(int err) {
  char buffer[256];
  // The GNU strerror_r may return a static string rather than fill the buffer.
  const char* text = strerror_r(err, buffer, sizeof buffer);
  return Error{std::string(text) + " (os error " + std::to_string(err) + ")", err};
}

bool Error::already_exists() const {
  return code == EEXIST;
}
bool Error::not_found() const {
  return code == ENOENT;
}
#else
Error Error::from_errno(int err) {
  return Error{std::string(std::strerror(err)) + " (os error " + std::to_string(err) + ")", err};
}

Error Error::from_win32(unsigned long err) {
  wchar_t* buffer = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address
  // through this argument, hence the cast of `&buffer` and the LocalFree below. IGNORE_INSERTS
  // leaves placeholders such as %1 as they are, since no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, err, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    text = from_wide(std::wstring_view(buffer, length));
    LocalFree(buffer);
    // System messages usually end in a line break, which would part the text from its number:
    // "Access is denied.\r\n" becomes "Access is denied. (os error 5)".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
      text.pop_back();
    }
  } else {
    text = "Unknown error";
  }
  return Error{text + " (os error " + std::to_string(err) + ")", static_cast<int>(err)};
}

Error Error::last_win32() {
  return from_win32(GetLastError());
}

bool Error::already_exists() const {
  return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}
bool Error::not_found() const {
  return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND;
}
#endif

}  // namespace velka::platform
