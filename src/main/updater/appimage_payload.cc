/*
 * Takes from an AppImage's ELF file what a signature check needs: the signature text, and the
 * SHA-256 of the whole file with the signature and key sections read as zeros. The section table
 * is read first because it tells where those sections lie; their ranges are then checked against
 * the headers and tables, the signature is read, and the file is hashed block by block. The two
 * output files are written last, so a malformed package is refused before anything is created. The
 * signature itself is not verified here.
 */
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/sha256.h"
#include "src/main/updater/package_reader.h"
#include "src/main/updater/signed_payload.h"

namespace velka::updater {

using platform::Result;

namespace {

constexpr std::string_view kSignatureSection = ".sha256_sig";
constexpr std::string_view kKeySection = ".sig_key";
constexpr uint32_t kSectionNoBits = 8;  // SHT_NOBITS: no bytes in the file
// The size limits bound what is read into memory for sections whose size the file itself states.
constexpr uint64_t kMaxSignatureSection = 64 * 1024;
constexpr uint64_t kMaxNamesSection = 16 * 1024 * 1024;

// [begin, end) in the file.
struct Range {
  uint64_t begin = 0;
  uint64_t end = 0;
  // The ends are exclusive, so ranges that only touch, such as [0, 64) and [64, 128), do not
  // overlap.
  bool overlaps(const Range& other) const { return begin < other.end && other.begin < end; }
};

// Reads unsigned integers in the file's byte order, whatever that of the machine. It keeps only a
// view, so the bytes must outlive it, and the caller must see that offset + width lies within
// them.
class ElfFields {
 public:
  ElfFields(std::string_view bytes, bool little_endian) : bytes_(bytes), little_(little_endian) {}
  uint64_t at(size_t offset, size_t width) const {
    uint64_t value = 0;
    // Takes the most significant byte first in either order: the little-endian bytes 34 12 are
    // read from the end, so value becomes 0x12 and then 0x1234.
    for (size_t i = 0; i < width; ++i) {
      const auto byte = static_cast<uint8_t>(bytes_[little_ ? offset + width - 1 - i : offset + i]);
      value = (value << 8) | byte;
    }
    return value;
  }

 private:
  std::string_view bytes_;
  bool little_;
};

struct Section {
  std::string name;
  uint32_t type = 0;
  Range range;
};

struct ElfLayout {
  std::vector<Section> sections;
  std::vector<Range> covered;  // must stay covered by the digest: headers, tables, names
};

// Compares size with the room left after offset, because adding two 64-bit values from the file
// could wrap around. An empty range right at the end of the file is accepted.
std::optional<Range> file_range(uint64_t offset, uint64_t size, uint64_t file_size) {
  if (offset > file_size || size > file_size - offset) return std::nullopt;
  return Range{offset, offset + size};
}

// Gathers the named sections and the ranges that must stay in the digest. Tables and sections with
// bytes are checked against the file size, and what does not fit gives signature_malformed.
Result<ElfLayout> read_layout(PackageReader& reader) {
  std::string ident;
  // The magic is split into two literals because a \x escape takes in all hex digits that follow,
  // and the E of ELF is one.
  if (!reader.read_at(0, 16, ident) || ident.compare(0, 4,
                                                     "\x7f"
                                                     "ELF") != 0) {
    return signature_malformed();
  }
  // Byte 4 tells 32-bit (1) from 64-bit (2) files and byte 5 little-endian (1) from big-endian
  // (2). The paired offsets below give the 64-bit one first.
  const bool wide = ident[4] == 2;
  if ((ident[4] != 1 && !wide) || (ident[5] != 1 && ident[5] != 2)) return signature_malformed();
  const bool little = ident[5] == 1;
  const size_t header_size = wide ? 64 : 52;
  const size_t word = wide ? 8 : 4;
  std::string header;
  if (!reader.read_at(0, header_size, header)) return signature_malformed();
  const ElfFields h(header, little);
  const uint64_t phoff = h.at(wide ? 32 : 28, word);
  const uint64_t shoff = h.at(wide ? 40 : 32, word);
  const uint64_t phentsize = h.at(wide ? 54 : 42, 2);
  const uint64_t phnum = h.at(wide ? 56 : 44, 2);
  const uint64_t shentsize = h.at(wide ? 58 : 46, 2);
  const uint64_t shnum = h.at(wide ? 60 : 48, 2);
  const uint64_t shstrndx = h.at(wide ? 62 : 50, 2);
  // Entries may be larger than this but not smaller, or the field reads below would run past an
  // entry.
  const uint64_t min_entry = wide ? 64 : 40;
  // Extended numbering (no count or index in the header) is not used by such small runtimes.
  if (shnum == 0 || shentsize < min_entry || shstrndx == 0 || shstrndx >= shnum) {
    return signature_malformed();
  }

  ElfLayout layout;
  layout.covered.push_back({0, header_size});
  if (phnum > 0) {
    // Both factors are 16-bit fields, so their product cannot overflow 64 bits.
    const auto program_table = file_range(phoff, phentsize * phnum, reader.size());
    if (!program_table) return signature_malformed();
    layout.covered.push_back(*program_table);
  }
  const auto section_table = file_range(shoff, shentsize * shnum, reader.size());
  if (!section_table) return signature_malformed();
  layout.covered.push_back(*section_table);

  std::string table;
  if (!reader.read_at(shoff, shentsize * shnum, table)) return signature_malformed();
  struct RawSection {
    uint64_t name = 0;
    uint32_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
  };
  // The names section is itself one of these entries, so all of them are decoded before any name
  // can be looked up.
  std::vector<RawSection> raw(shnum);
  for (uint64_t i = 0; i < shnum; ++i) {
    const ElfFields s(std::string_view(table).substr(i * shentsize, shentsize), little);
    raw[i].name = s.at(0, 4);
    raw[i].type = static_cast<uint32_t>(s.at(4, 4));
    raw[i].offset = s.at(wide ? 24 : 16, word);
    raw[i].size = s.at(wide ? 32 : 20, word);
  }

  const RawSection& names_header = raw[shstrndx];
  const auto names_range = file_range(names_header.offset, names_header.size, reader.size());
  if (names_header.type == kSectionNoBits || !names_range || names_header.size > kMaxNamesSection) {
    return signature_malformed();
  }
  layout.covered.push_back(*names_range);
  std::string names;
  if (!reader.read_at(names_header.offset, names_header.size, names)) {
    return signature_malformed();
  }

  for (const RawSection& r : raw) {
    Section section;
    section.type = r.type;
    // A name is given as an offset into the names section and runs to the next NUL. An offset past
    // the end or a missing NUL refuses the whole file.
    if (r.name >= names.size()) return signature_malformed();
    const size_t nul = names.find('\0', r.name);
    if (nul == std::string::npos) return signature_malformed();
    section.name = names.substr(r.name, nul - r.name);
    // A section without file bytes may state a range outside the file, so it is not checked and
    // its range stays [0, 0).
    if (r.type != kSectionNoBits) {
      const auto range = file_range(r.offset, r.size, reader.size());
      if (!range) return signature_malformed();
      section.range = *range;
    }
    layout.sections.push_back(std::move(section));
  }
  return layout;
}

// The one section of that name with bytes in the file; none when absent. Two of one name would
// let the digest and a reader of the file disagree on which one counts.
Result<std::optional<Range>> unique_section(const ElfLayout& layout, std::string_view name) {
  std::optional<Range> found;
  for (const Section& section : layout.sections) {
    if (section.name != name) continue;
    if (found || section.type == kSectionNoBits) return signature_malformed();
    found = section.range;
  }
  return found;
}

}  // namespace

Result<void> extract_appimage_payload(const std::filesystem::path& package,
                                      const SignedPayloadFiles& out) {
  auto reader = PackageReader::open(package);
  if (!reader) return reader.error();
  auto layout = read_layout(*reader);
  if (!layout) return layout.error();
  auto signature_range = unique_section(*layout, kSignatureSection);
  if (!signature_range) return signature_range.error();
  auto key_range = unique_section(*layout, kKeySection);
  if (!key_range) return key_range.error();
  // Tested after both lookups, so a doubled key section is malformed even when there is no
  // signature. The key section itself is optional.
  if (!*signature_range) return signature_missing();

  std::vector<Range> zeroed = {**signature_range};
  if (*key_range) zeroed.push_back(**key_range);
  // Zeroed bytes do not affect the digest. If such a range reached into the headers, tables or
  // names, those could change while the digest stayed the same.
  for (const Range& z : zeroed) {
    for (const Range& c : layout->covered) {
      if (z.overlaps(c)) return signature_malformed();
    }
  }
  if (zeroed.size() == 2 && zeroed[0].overlaps(zeroed[1])) return signature_malformed();

  const Range sig = **signature_range;
  if (sig.end - sig.begin > kMaxSignatureSection) return signature_malformed();
  std::string signature;
  if (!reader->read_at(sig.begin, sig.end - sig.begin, signature)) return signature_unreadable();
  // Keeps the text before the first NUL. Without one, find returns npos, the largest size_t, and
  // min keeps the full length; a NUL in first place leaves nothing, which counts as a missing
  // signature.
  signature.resize(std::min(signature.find('\0'), signature.size()));
  if (signature.empty()) return signature_missing();

  platform::Sha256 sha;
  std::string block;
  for (uint64_t at = 0; at < reader->size(); at += kCopyBlock) {
    const uint64_t step = std::min(kCopyBlock, reader->size() - at);
    if (!reader->read_at(at, step, block)) return signature_unreadable();
    // A section may span blocks, so only its part in this block is cleared. With blocks of 100
    // bytes, the range [150, 230) would clear bytes 50 .. 99 of the block at 100 and 0 .. 29 of
    // the block at 200.
    for (const Range& z : zeroed) {
      const uint64_t begin = std::max(z.begin, at);
      const uint64_t end = std::min(z.end, at + step);
      if (begin < end) std::fill(block.begin() + (begin - at), block.begin() + (end - at), '\0');
    }
    sha.update(block);
  }
  auto sum = sha.finish();
  if (!sum) return signature_not_checked(sum.error());
  const std::string digest = platform::Sha256::hex(*sum);

  // The digest is written as hex text with nothing after it. If the data file fails, the signature
  // file has already been written, so one file alone does not mean success.
  for (const auto& [path, bytes] : {std::pair{&out.signature, std::string_view(signature)},
                                    std::pair{&out.data, std::string_view(digest)}}) {
    auto file = platform::create_exclusive(*path);
    if (!file) return signature_not_checked(file.error());
    if (auto written = platform::write_bytes(*file, bytes); !written) {
      return signature_not_checked(written.error());
    }
  }
  return {};
}

}  // namespace velka::updater
