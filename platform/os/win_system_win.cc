/*
 * Asks Windows for the system folder and enlarges the buffer until the path fits.
 */
#include <windows.h>

#include <string>

#include "platform/os/win_system.h"

namespace velka::platform {

std::filesystem::path system_directory() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const UINT n = GetSystemDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    if (n == 0) return std::filesystem::path(L"C:\\Windows\\System32");
    if (n < buffer.size()) {
      buffer.resize(n);
      return std::filesystem::path(buffer);
    }
    // Here n also counts the terminating null, so the next call has enough room.
    buffer.resize(n);
  }
}

}  // namespace velka::platform
