// The Base64 reading of an update chunk. The page's encoder is not ours, so the rules are lenient
// where leniency is harmless and strict where a byte would otherwise be guessed:
//   - 'A'-'Z', 'a'-'z', '0'-'9', '+', '/' carry 6 bits each;
//   - tab, line feed, carriage return and space are skipped wherever they stand;
//   - the first '=' ends the chunk, whatever follows it;
//   - any other byte fails the whole chunk;
//   - a byte is produced as soon as 8 bits are complete; fewer than 8 bits left at the end are
//     dropped; neither the symbol count nor the padding is checked.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace velka::updater {

// The buffer a chunk of `length` bytes decodes into, sized once up front.
constexpr size_t decoded_capacity(size_t length) {
  return 3 * (length / 4) + 3;
}

// Decodes `data` into `out`, which holds at least decoded_capacity(data.size()) bytes. Answers
// the number of bytes written, or none when `data` holds a byte outside the rules.
std::optional<size_t> decode_base64_into(std::string_view data, char* out);

struct DecodedChunk {
  std::unique_ptr<char[]> buffer;
  size_t size = 0;
  std::string_view bytes() const { return {buffer.get(), size}; }
};

std::optional<DecodedChunk> decode_base64_chunk(std::string_view data);

}  // namespace velka::updater
