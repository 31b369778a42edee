#include <windows.h>

#include "platform/os/file.h"
#include "platform/os/text.h"
#include "platform/os/wide.h"

namespace velka::platform {

namespace {
HANDLE as_handle(intptr_t h) {
  return reinterpret_cast<HANDLE>(h);
}
constexpr intptr_t kNoHandle = -1;  // INVALID_HANDLE_VALUE
}  // namespace

File::File(File&& other) noexcept : handle_(other.handle_) {
  other.handle_ = kNoHandle;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = kNoHandle;
  }
  return *this;
}

File::~File() {
  close();
}

void File::close() {
  if (handle_ != kNoHandle) {
    CloseHandle(as_handle(handle_));
    handle_ = kNoHandle;
  }
}

namespace {

Result<File> open_with(const std::filesystem::path& path, DWORD access, DWORD disposition,
                       Links links = Links::kFollow) {
  // Others may read, write and delete meanwhile, as on POSIX.
  const DWORD flags =
      FILE_ATTRIBUTE_NORMAL | (links == Links::kRefuse ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  HANDLE h =
      CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, disposition, flags, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error::last_win32();
  File file(reinterpret_cast<intptr_t>(h));
  if (links == Links::kRefuse) {
    // The handle names the reparse point itself, not its target: refuse it before any use.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) return Error::last_win32();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      return Error::from_win32(ERROR_CANT_ACCESS_FILE);
    }
  }
  return file;
}

}  // namespace

Result<void> create_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Error::from_win32(static_cast<unsigned long>(ec.value()));
  if (!std::filesystem::is_directory(dir, ec)) return Error::from_win32(ERROR_DIRECTORY);
  return {};
}

Result<DirectoryClaim> create_private_directory(const std::filesystem::path& dir) {
  // What stands there already (a file, a link) is judged by the claim, whatever the creation
  // made of it; only when nothing can be judged does the creation's failure count.
  auto made = platform::create_directories(dir);
  auto claim = claim_private_directory(dir);
  if (!made && !claim) return made.error();
  return claim;
}

// The user's temporary folder lies in the profile, which others cannot write to, and a new
// folder inherits its rights; what remains to refuse is a junction or link in the folder's place.
Result<DirectoryClaim> claim_private_directory(const std::filesystem::path& dir) {
  HANDLE h = CreateFileW(
      dir.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error::last_win32();
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = GetFileInformationByHandle(h, &info) != 0;
  const Error error = read ? Error{} : Error::last_win32();
  CloseHandle(h);
  if (!read) return error;
  const bool plain_directory = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                               (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
  return plain_directory ? DirectoryClaim::kPrivate : DirectoryClaim::kNotPrivate;
}

Result<File> create_file(const std::filesystem::path& path, Links links) {
  if (links == Links::kFollow) return open_with(path, GENERIC_WRITE, CREATE_ALWAYS);
  // CREATE_ALWAYS would act on the link before it could be refused: open, judge, then truncate.
  auto file = open_with(path, GENERIC_WRITE, OPEN_ALWAYS, links);
  if (!file) return file.error();
  if (!SetEndOfFile(as_handle(file->handle()))) return Error::last_win32();
  return file;
}

Result<File> open_for_append(const std::filesystem::path& path) {
  return open_with(path, FILE_APPEND_DATA, OPEN_EXISTING);
}

Result<File> create_exclusive(const std::filesystem::path& path, Links links) {
  return open_with(path, GENERIC_WRITE, CREATE_NEW, links);
}

Result<std::string> read_file_bytes(const std::filesystem::path& path, Links links) {
  auto file = open_with(path, GENERIC_READ, OPEN_EXISTING, links);
  if (!file) return file.error();
  std::string data;
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(as_handle(file->handle()), buffer, sizeof buffer, &n, nullptr)) {
      return Error::last_win32();
    }
    if (n == 0) break;
    data.append(buffer, n);
  }
  return data;
}

Result<std::string> read_text_file(const std::filesystem::path& path, Links links) {
  auto data = read_file_bytes(path, links);
  if (!data) return data.error();
  if (!is_valid_utf8(*data)) return Error{"stream did not contain valid UTF-8", ERROR_INVALID_DATA};
  return data;
}

Result<void> write_bytes(File& file, std::string_view bytes) {
  if (!file.is_open()) return Error::from_win32(ERROR_INVALID_HANDLE);
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD n = 0;
    if (!WriteFile(as_handle(file.handle()), bytes.data(), chunk, &n, nullptr)) {
      return Error::last_win32();
    }
    if (n == 0) return Error{"failed to write whole buffer", ERROR_WRITE_FAULT};
    bytes.remove_prefix(n);
  }
  return {};
}

Result<FileInfo> file_info(const std::filesystem::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return Error::last_win32();
  FileInfo info;
  info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  // FILETIME already counts 100-ns ticks since 1601.
  info.last_write_ticks =
      static_cast<int64_t>((static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                           data.ftLastWriteTime.dwLowDateTime);
  info.is_directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return info;
}

Result<void> delete_file(const std::filesystem::path& path) {
  if (!DeleteFileW(path.c_str())) return Error::last_win32();
  return {};
}

namespace {
void write_line(DWORD which, std::string_view line) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return;  // a windowed program has none
  std::string text(line);
  text += '\n';
  DWORD n = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
}
}  // namespace

void write_stdout_line(std::string_view line) {
  write_line(STD_OUTPUT_HANDLE, line);
}
void write_stderr_line(std::string_view line) {
  write_line(STD_ERROR_HANDLE, line);
}

}  // namespace velka::platform
