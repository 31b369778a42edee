/*
 * Carries out file, directory and stream work on POSIX descriptors and turns errno into Error
 * values. Files are opened through one helper that sets close-on-exec and repeats interrupted
 * calls; its callers differ in the flags they pass. Reads and writes loop over partial transfers,
 * and reading text is reading bytes followed by a UTF-8 check. A private directory is first made
 * and then claimed, and the claim, judged on the open directory, decides the answer. The line
 * writers report no failure.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/text.h"

namespace velka::platform {

// The source has to end at -1; otherwise both objects would close the same descriptor number,
// which by the second close may belong to another file.
File::File(File&& other) noexcept : handle_(other.handle_) {
  other.handle_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // The file held so far is closed before its handle is overwritten, or the descriptor would
    // leak. The self check above keeps a self-move from closing the file it should keep.
    close();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

File::~File() {
  close();
}

void File::close() {
  if (handle_ != -1) {
    ::close(static_cast<int>(handle_));
    // Makes a second call, or the destructor after an explicit close, do nothing.
    handle_ = -1;
  }
}

namespace {

int link_flag(Links links) {
  return links == Links::kRefuse ? O_NOFOLLOW : 0;
}

Result<File> open_with(const std::filesystem::path& path, int flags) {
  int fd;
  do {
    // 0666 matters only when a file is created, and the umask narrows it: with 022 the file gets
    // 0644.
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) return Error::from_errno(errno);
  return File(fd);
}

// A trailing slash would make an open or a mkdir follow a link after all.
std::string without_trailing_slashes(const std::filesystem::path& dir) {
  // "/tmp/x//" becomes "/tmp/x", while the size test leaves "/" itself whole.
  std::string name = dir.native();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return name;
}

}  // namespace

Result<void> create_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return Error::from_errno(ec.value());
  // Success promises a directory at the path, so anything else there becomes ENOTDIR even if the
  // library call reported no error.
  if (!std::filesystem::is_directory(dir, ec)) return Error::from_errno(ENOTDIR);
  return {};
}

Result<DirectoryClaim> create_private_directory(const std::filesystem::path& given) {
  const std::filesystem::path dir = without_trailing_slashes(given);
  const std::filesystem::path parent = dir.parent_path();
  // A bare name such as "cache" has an empty parent, and then there is nothing to create above it.
  if (!parent.empty()) {
    if (auto made = platform::create_directories(parent); !made) return made.error();
  }
  // EEXIST is let through: whatever stands there already is for the claim to judge.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Error::from_errno(errno);
  // Also for a directory just made: the umask may have left it other than 0700, and another user
  // may have made one under that name between the mkdir and now.
  return claim_private_directory(dir);
}

// Opening without following a link and judging the open directory (not the name) leaves no gap
// in which the name could be swapped between the check and the tightening.
Result<DirectoryClaim> claim_private_directory(const std::filesystem::path& dir) {
  const std::string name = without_trailing_slashes(dir);
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // With these open flags, a link or a non-directory fails in one of these two ways. That is a
    // verdict; a missing directory stays an error.
    if (err == ELOOP || err == ENOTDIR) return DirectoryClaim::kNotPrivate;
    return Error::from_errno(err);
  }
  struct stat st {};
  // Stands unless a branch below replaces it. Ownership is tested before the mode, so another
  // user's directory is never changed. The user's own 0750 directory is set to 0700 and stays
  // kPrivate; the mask covers the special bits, so 01700 is reset as well.
  Result<DirectoryClaim> claim = DirectoryClaim::kPrivate;
  if (::fstat(fd, &st) != 0) {
    claim = Error::from_errno(errno);
  } else if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
    claim = DirectoryClaim::kNotPrivate;
  } else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
    claim = Error::from_errno(errno);
  }
  ::close(fd);
  return claim;
}

Result<File> create_file(const std::filesystem::path& path, Links links) {
  return open_with(path, O_WRONLY | O_CREAT | O_TRUNC | link_flag(links));
}

Result<File> open_for_append(const std::filesystem::path& path) {
  return open_with(path, O_WRONLY | O_APPEND);
}

Result<File> create_exclusive(const std::filesystem::path& path, Links links) {
  // O_EXCL never follows a link anyway; the flag says so where it is read.
  return open_with(path, O_WRONLY | O_CREAT | O_EXCL | link_flag(links));
}

Result<std::string> read_file_bytes(const std::filesystem::path& path, Links links) {
  auto file = open_with(path, O_RDONLY | link_flag(links));
  if (!file) return file.error();
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(file->handle()), buffer, sizeof buffer);
    // Only zero means the end; a read shorter than the buffer just goes round again.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno);
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

Result<std::string> read_text_file(const std::filesystem::path& path, Links links) {
  auto data = read_file_bytes(path, links);
  if (!data) return data.error();
  // Checked on the whole text, since a character of several bytes may be split between two reads.
  if (!is_valid_utf8(*data)) {
    return Error{"stream did not contain valid UTF-8", EILSEQ};
  }
  return data;
}

Result<void> write_bytes(File& file, std::string_view bytes) {
  if (!file.is_open()) return Error::from_errno(EBADF);
  while (!bytes.empty()) {
    const ssize_t n = ::write(static_cast<int>(file.handle()), bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::from_errno(errno);
    }
    // Without this, a write that takes nothing would repeat for ever.
    if (n == 0) return Error{"failed to write whole buffer", EIO};
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

Result<FileInfo> file_info(const std::filesystem::path& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Error::from_errno(errno);
  FileInfo info;
  info.size = static_cast<uint64_t>(st.st_size);
  // Has to match the arithmetic of identity_of in file_lock_posix.cc, because FileIdentity
  // promises the same ticks.
  info.last_write_ticks = kUnixEpochTicks + static_cast<int64_t>(st.st_mtim.tv_sec) * 10'000'000 +
                          st.st_mtim.tv_nsec / 100;
  info.is_directory = S_ISDIR(st.st_mode);
  return info;
}

Result<void> delete_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return Error::from_errno(errno);
  return {};
}

namespace {
void write_line(int fd, std::string_view line) {
  // The line feed joins a copy of the line so that both are offered in one write; a separate write
  // would let another writer's output in between.
  std::string text(line);
  text += '\n';
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // an absent or closed stream drops the line
    rest.remove_prefix(static_cast<size_t>(n));
  }
}
}  // namespace

void write_stdout_line(std::string_view line) {
  write_line(STDOUT_FILENO, line);
}
void write_stderr_line(std::string_view line) {
  write_line(STDERR_FILENO, line);
}

}  // namespace velka::platform
