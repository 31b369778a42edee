/*
 * Works on the environment through the C library and learns the command line and program path from
 * /proc. Values keep their raw bytes, and the UTF-8 check decides only their kind. The environment
 * is shared by the whole process and no lock is taken here, so changes must not run beside reads
 * on other threads.
 */
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/os/env.h"
#include "platform/os/text.h"

namespace velka::platform {

std::filesystem::path EnvVar::os_path() const {
  return std::filesystem::path(value);
}

std::vector<std::string> command_line_args() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  size_t start = 0;
  // A NUL ends each argument, so "a\0\0b\0" yields "a", "" and "b", with no extra empty one at the
  // end. If /proc cannot be read, the list is empty.
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(utf8_lossy(std::string_view(all).substr(start, end - start)));
    start = end + 1;
  }
  return args;
}

EnvVar get_env_var(std::string_view name) {
  const char* raw = std::getenv(std::string(name).c_str());
  if (raw == nullptr) return {};
  EnvVar var;
  // Copied at once, as a later setenv may invalidate the pointer.
  var.value = raw;
  var.kind = is_valid_utf8(var.value) ? EnvVar::Kind::kText : EnvVar::Kind::kNotUnicode;
  return var;
}

namespace {
// A NUL would cut the name short at c_str() and so address another variable.
bool valid_name(std::string_view name) {
  return !name.empty() && name.find('=') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}
}  // namespace

Result<void> set_env_var(std::string_view name, std::string_view value) {
  if (!valid_name(name) || value.find('\0') != std::string_view::npos) {
    return Error::from_errno(EINVAL);
  }
  if (::setenv(std::string(name).c_str(), std::string(value).c_str(), 1) != 0) {
    return Error::from_errno(errno);
  }
  return {};
}

Result<void> unset_env_var(std::string_view name) {
  if (!valid_name(name)) return Error::from_errno(EINVAL);
  if (::unsetenv(std::string(name).c_str()) != 0) return Error::from_errno(errno);
  return {};
}

Result<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return Error::from_errno(ec.value());
  return path;
}

std::filesystem::path temp_directory() {
  const EnvVar tmp = get_env_var("TMPDIR");
  // Tests is_set rather than is_text, so a directory whose name is not UTF-8 still counts.
  if (tmp.is_set() && !tmp.value.empty()) return tmp.os_path();
  return "/tmp";
}

}  // namespace velka::platform
