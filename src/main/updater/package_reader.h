// Random-access reads of an installer file, for the signature checks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/file.h"
#include "platform/os/result.h"

namespace velka::updater {

class PackageReader {
 public:
  // Error text: kSignatureUnreadable.
  static platform::Result<PackageReader> open(const std::filesystem::path& path);

  uint64_t size() const { return size_; }
  // Exactly `count` bytes at `offset`; false when the file holds fewer there or cannot be read.
  bool read_at(uint64_t offset, uint64_t count, std::string& out);
  // Appends `count` bytes at `offset` to `file`, in blocks. Error text: kSignatureUnreadable for
  // the reading side, the display text (after kSignatureNotChecked) for the writing side.
  platform::Result<void> copy_to(uint64_t offset, uint64_t count, platform::File& file);

 private:
  PackageReader(std::ifstream stream, uint64_t size) : stream_(std::move(stream)), size_(size) {}

  std::ifstream stream_;
  uint64_t size_ = 0;
};

inline constexpr uint64_t kCopyBlock = 1 << 20;

platform::Error signature_unreadable();
platform::Error signature_malformed();
platform::Error signature_missing();
platform::Error signature_not_checked(const platform::Error& cause);

}  // namespace velka::updater
