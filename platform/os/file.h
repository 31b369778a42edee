// Files and standard streams, with failures carried as values.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform {

// An open file, closed when it goes out of scope.
class File {
 public:
  File() = default;
  explicit File(intptr_t handle) : handle_(handle) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool is_open() const { return handle_ != -1; }
  intptr_t handle() const { return handle_; }
  void close();

 private:
  intptr_t handle_ = -1;  // a file descriptor on POSIX, a HANDLE on Windows
};

struct FileInfo {
  uint64_t size = 0;
  // Last-write time in 100-ns ticks since 1601-01-01 UTC, the scale of system_time_now().
  int64_t last_write_ticks = 0;
  bool is_directory = false;
};

// What an open does when the path's last component is a symbolic link (on Windows any reparse
// point): go on to its target, or fail without touching either.
enum class Links { kFollow, kRefuse };

// Call it qualified (platform::create_directories) where a path argument would also find
// std::filesystem's function of the same name.
Result<void> create_directories(const std::filesystem::path& dir);

// A directory for the current user alone, judged on the open directory rather than its name.
enum class DirectoryClaim { kPrivate, kNotPrivate };
// Creates `dir` with any missing parents, the last one for the user alone (mode 0700 on POSIX),
// then claims it as claim_private_directory does.
Result<DirectoryClaim> create_private_directory(const std::filesystem::path& dir);
// Private: an existing directory of the user's own, tightened to 0700 when its rights are wider.
// NotPrivate, left as it is: a link, a reparse point, no directory, or another user's (POSIX).
// A missing directory is an error (not_found()).
Result<DirectoryClaim> claim_private_directory(const std::filesystem::path& dir);

// Creates or truncates, for writing.
Result<File> create_file(const std::filesystem::path& path, Links links = Links::kFollow);
// Opens an existing file for appending; a missing file is an error (never created).
Result<File> open_for_append(const std::filesystem::path& path);
// Creates a new file for writing; fails with error().already_exists() when anything is there,
// a link included.
Result<File> create_exclusive(const std::filesystem::path& path, Links links = Links::kFollow);
// The whole file as UTF-8 text; text that is not valid UTF-8 is an error.
Result<std::string> read_text_file(const std::filesystem::path& path, Links links = Links::kFollow);
// The whole file as bytes.
Result<std::string> read_file_bytes(const std::filesystem::path& path,
                                    Links links = Links::kFollow);
// Writes all of `bytes`, retrying interrupted and partial writes.
Result<void> write_bytes(File& file, std::string_view bytes);
Result<FileInfo> file_info(const std::filesystem::path& path);
Result<void> delete_file(const std::filesystem::path& path);

// One line (a line feed is added). A stream that is absent or closed drops the line silently.
void write_stdout_line(std::string_view line);
void write_stderr_line(std::string_view line);

}  // namespace velka::platform
