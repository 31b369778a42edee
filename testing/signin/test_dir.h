// A fresh directory for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "platform/os/env.h"
#include "platform/os/random.h"

namespace velka::signin {

// Owns its directory: the constructor either creates a new one or aborts the test program, so
// path() is valid for the object's whole life.
class TestDir {
 public:
  TestDir() {
    auto random = platform::random_bytes(8);
    if (!random) std::abort();
    std::string name = "velka-signin-test-";
    // Each byte gives two hex digits, high half first: 0x3f becomes "3f". Eight bytes make a
    // 16-digit suffix.
    for (unsigned char c : *random) {
      name.push_back("0123456789abcdef"[c >> 4]);
      name.push_back("0123456789abcdef"[c & 15]);
    }
    path_ = platform::temp_directory() / name;
    std::error_code ec;
    // create_directory returns false without an error when the directory already exists, so both
    // checks together guarantee a fresh one.
    if (!std::filesystem::create_directory(path_, ec) || ec) std::abort();
  }
  ~TestDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the same directory a second time, possibly while the other object still
  // uses it.
  TestDir(const TestDir&) = delete;
  TestDir& operator=(const TestDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened reads as an empty string, so a test cannot tell it from an empty
// file.
inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace velka::signin
