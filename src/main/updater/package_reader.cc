/*
 * Gives the signature checks bounds-checked reads at any offset of an installer, and builds their
 * shared error values. The size is measured once in open, and later ranges are judged against it.
 * copy_to goes through read_at block by block, so a large package is never held in memory whole.
 */
#include "src/main/updater/package_reader.h"

#include <algorithm>

#include "src/main/updater/update_texts.h"

namespace velka::updater {

using platform::Error;
using platform::Result;

Error signature_unreadable() {
  return Error::message(std::string(kSignatureUnreadable));
}
Error signature_malformed() {
  return Error::message(std::string(kSignatureMalformed));
}
Error signature_missing() {
  return Error::message(std::string(kSignatureMissing));
}
Error signature_not_checked(const Error& cause) {
  return Error::message(std::string(kSignatureNotChecked) + cause.text);
}

Result<PackageReader> PackageReader::open(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  if (!stream) return signature_unreadable();
  stream.seekg(0, std::ios::end);
  const std::streamoff end = stream.tellg();
  if (!stream || end < 0) return signature_unreadable();
  stream.seekg(0);
  return PackageReader(std::move(stream), static_cast<uint64_t>(end));
}

bool PackageReader::read_at(uint64_t offset, uint64_t count, std::string& out) {
  // Written as a subtraction because offset + count could overflow. With size 100 and offset 90, a
  // count of 20 exceeds the remaining 10 and is refused.
  if (offset > size_ || count > size_ - offset) return false;
  out.resize(count);
  // An earlier short read leaves the stream in a failed state, in which further reads would fail
  // too.
  stream_.clear();
  stream_.seekg(static_cast<std::streamoff>(offset));
  stream_.read(out.data(), static_cast<std::streamsize>(count));
  return stream_.gcount() == static_cast<std::streamsize>(count);
}

Result<void> PackageReader::copy_to(uint64_t offset, uint64_t count, platform::File& file) {
  if (offset > size_ || count > size_ - offset) return signature_malformed();
  std::string block;
  while (count > 0) {
    const uint64_t step = std::min(count, kCopyBlock);
    if (!read_at(offset, step, block)) return signature_unreadable();
    if (auto written = platform::write_bytes(file, block); !written) {
      return signature_not_checked(written.error());
    }
    offset += step;
    count -= step;
  }
  return {};
}

}  // namespace velka::updater
