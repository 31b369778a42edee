#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "src/main/updater/package_reader.h"
#include "src/main/updater/signed_payload.h"

namespace velka::updater {

using platform::Result;

namespace {

constexpr std::string_view kArMagic = "!<arch>\n";
constexpr uint64_t kArHeaderSize = 60;
// An OpenPGP signature is a few hundred bytes; anything far larger is not one.
constexpr uint64_t kMaxSignatureSize = 64 * 1024;

struct ArMember {
  std::string name;
  uint64_t offset = 0;  // of the contents
  uint64_t size = 0;
};

std::optional<uint64_t> parse_decimal_field(std::string_view field) {
  const size_t end = field.find_last_not_of(' ');
  if (end == std::string_view::npos) return std::nullopt;
  uint64_t value = 0;
  for (size_t i = 0; i <= end; ++i) {
    const char c = field[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');  // 10 digits cannot overflow
  }
  return value;
}

// The name field is space-padded; GNU ar ends short names with '/'. Names of the archive's own
// tables begin with '/' and never stand in a package.
std::optional<std::string> parse_name_field(std::string_view field) {
  const size_t end = field.find_last_not_of(' ');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view name = field.substr(0, end + 1);
  if (name.size() > 1 && name.back() == '/') name.remove_suffix(1);
  if (name.empty() || name.front() == '/' || name.find_first_of(" /") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(name);
}

Result<std::vector<ArMember>> read_members(PackageReader& reader) {
  std::string bytes;
  if (!reader.read_at(0, kArMagic.size(), bytes) || bytes != kArMagic) {
    return signature_malformed();
  }
  std::vector<ArMember> members;
  uint64_t at = kArMagic.size();
  while (at < reader.size()) {
    if (!reader.read_at(at, kArHeaderSize, bytes)) return signature_malformed();
    const std::string_view header = bytes;
    if (header.substr(58, 2) != "`\n") return signature_malformed();
    const auto name = parse_name_field(header.substr(0, 16));
    const auto size = parse_decimal_field(header.substr(48, 10));
    if (!name || !size) return signature_malformed();
    const uint64_t offset = at + kArHeaderSize;
    if (*size > reader.size() - offset) return signature_malformed();
    members.push_back({*name, offset, *size});
    at = offset + *size + (*size & 1);
  }
  return members;
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool is_tar_member(std::string_view name, std::string_view stem) {
  return name == stem || starts_with(name, std::string(stem) + ".");
}

}  // namespace

Result<void> extract_deb_payload(const std::filesystem::path& package,
                                 const SignedPayloadFiles& out) {
  auto reader = PackageReader::open(package);
  if (!reader) return reader.error();
  auto members = read_members(*reader);
  if (!members) return members.error();
  const std::vector<ArMember>& m = *members;
  if (m.size() < 3 || m[0].name != "debian-binary" || !is_tar_member(m[1].name, "control.tar") ||
      !is_tar_member(m[2].name, "data.tar")) {
    return signature_malformed();
  }
  const ArMember* origin = nullptr;
  for (size_t i = 3; i < m.size(); ++i) {
    if (m[i].name.front() != '_') return signature_malformed();
    if (m[i].name == "_gpgorigin") {
      if (origin != nullptr) return signature_malformed();
      origin = &m[i];
    }
  }
  if (origin == nullptr || origin->size == 0) return signature_missing();
  if (origin->size > kMaxSignatureSize) return signature_malformed();

  std::string signature;
  if (!reader->read_at(origin->offset, origin->size, signature)) return signature_unreadable();
  auto sig_file = platform::create_exclusive(out.signature);
  if (!sig_file) return signature_not_checked(sig_file.error());
  if (auto written = platform::write_bytes(*sig_file, signature); !written) {
    return signature_not_checked(written.error());
  }

  auto data_file = platform::create_exclusive(out.data);
  if (!data_file) return signature_not_checked(data_file.error());
  for (size_t i = 0; i < 3; ++i) {
    if (auto copied = reader->copy_to(m[i].offset, m[i].size, *data_file); !copied) {
      return copied.error();
    }
  }
  return {};
}

}  // namespace velka::updater
