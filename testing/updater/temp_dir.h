// A temporary folder per test, removed at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/os/env.h"
#include "platform/os/random.h"

namespace velka::updater::testing {

// Creation can fail without ending the test program: path() is then empty, so a test that depends
// on the folder should check it.
class TempDir {
 public:
  TempDir() {
    auto random = platform::random_bytes(8);
    if (!random) return;
    std::string name = "velka-updater-test-";
    for (unsigned char c : *random) {
      name.push_back("0123456789abcdef"[c >> 4]);
      name.push_back("0123456789abcdef"[c & 15]);
    }
    std::filesystem::path path = platform::temp_directory() / name;
    std::error_code ec;
    // path_ is set only when this call created the folder. If the name was already taken it stays
    // empty, and the destructor leaves the existing folder alone.
    if (std::filesystem::create_directory(path, ec) && !ec) path_ = std::move(path);
  }
  ~TempDir() {
    std::error_code ignored;
    // With an empty path_ this removes nothing, and the error_code overload keeps the destructor
    // from throwing.
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The {} is the end-of-stream iterator. A file that cannot be opened gives an empty string.
inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_all(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Writing by length keeps NUL bytes, which the zero-filled section contents rely on.
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace velka::updater::testing
