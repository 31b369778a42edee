#include "src/main/updater/base64_chunk.h"

#include <array>
#include <cstdint>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#include <immintrin.h>
#define VELKA_BASE64_AVX2 1
#endif

namespace velka::updater {
namespace {

// Installers run to tens of MiB and arrive in chunks that hold no white space in practice, so
// whole blocks of symbols take a fast path; anything else (white space, '=', a bad byte, the tail)
// falls to the byte-at-a-time reader, which alone decides what a chunk means.

constexpr int8_t kBad = -1;
constexpr int8_t kSkip = -2;
constexpr int8_t kEnd = -3;

constexpr int8_t symbol_value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<int8_t>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<int8_t>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<int8_t>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  if (c == '\t' || c == '\n' || c == '\r' || c == ' ') return kSkip;
  if (c == '=') return kEnd;
  return kBad;
}

constexpr std::array<int8_t, 256> kByteClass = [] {
  std::array<int8_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = symbol_value(static_cast<unsigned char>(c));
  return table;
}();

// For a group of four symbols: each table places its symbol's 6 bits; any byte that is not a
// symbol sets kNotSymbol, which no sum of valid values reaches.
constexpr uint32_t kNotSymbol = 0x01000000;

constexpr std::array<uint32_t, 256> group_table(int shift) {
  std::array<uint32_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const int8_t v = symbol_value(static_cast<unsigned char>(c));
    table[c] = v >= 0 ? static_cast<uint32_t>(v) << shift : kNotSymbol;
  }
  return table;
}

constexpr auto kGroup0 = group_table(18);
constexpr auto kGroup1 = group_table(12);
constexpr auto kGroup2 = group_table(6);
constexpr auto kGroup3 = group_table(0);

#ifdef VELKA_BASE64_AVX2
// 32 symbols to 24 bytes per step: the symbols are classified by their two nibbles (a byte is
// valid only when its low-nibble and high-nibble class bits share none), mapped to their values
// by an offset chosen by the high nibble, then packed with two multiply-adds and two shuffles.
// The store writes 32 bytes, so the caller keeps 32 bytes of room.
__attribute__((target("avx2"))) void decode_blocks_avx2(const unsigned char*& in,
                                                        const unsigned char* end, char*& out,
                                                        const char* out_end) {
  const __m256i lut_lo =
      _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                       0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                       0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
  const __m256i lut_hi =
      _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                       0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
  const __m256i lut_roll =
      _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 19, 4, -65,
                       -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i nibble = _mm256_set1_epi8(0x0f);
  const __m256i slash = _mm256_set1_epi8(0x2f);
  const __m256i pack_pairs = _mm256_set1_epi32(0x01400140);
  const __m256i pack_quads = _mm256_set1_epi32(0x00011000);
  const __m256i pack_lanes =
      _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2, 1, 0, 6, 5, 4, 10,
                       9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i join_lanes = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);

  while (end - in >= 32 && out_end - out >= 32) {
    const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i hi_nibbles = _mm256_and_si256(_mm256_srli_epi32(text, 4), nibble);
    const __m256i lo_nibbles = _mm256_and_si256(text, nibble);
    const __m256i hi_class = _mm256_shuffle_epi8(lut_hi, hi_nibbles);
    const __m256i lo_class = _mm256_shuffle_epi8(lut_lo, lo_nibbles);
    if (!_mm256_testz_si256(lo_class, hi_class)) return;
    const __m256i is_slash = _mm256_cmpeq_epi8(text, slash);
    const __m256i roll = _mm256_shuffle_epi8(lut_roll, _mm256_add_epi8(is_slash, hi_nibbles));
    const __m256i values = _mm256_add_epi8(text, roll);
    const __m256i pairs = _mm256_maddubs_epi16(values, pack_pairs);
    const __m256i quads = _mm256_madd_epi16(pairs, pack_quads);
    const __m256i packed =
        _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(quads, pack_lanes), join_lanes);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
    in += 32;
    out += 24;
  }
}

bool cpu_has_avx2() {
  return __builtin_cpu_supports("avx2");
}
#endif

// Whole groups of four symbols; stops before the first group that holds anything else.
void decode_groups(const unsigned char*& in, const unsigned char* end, char*& out) {
  while (end - in >= 4) {
    const uint32_t v = kGroup0[in[0]] | kGroup1[in[1]] | kGroup2[in[2]] | kGroup3[in[3]];
    if (v & kNotSymbol) return;
    out[0] = static_cast<char>(v >> 16);
    out[1] = static_cast<char>(v >> 8);
    out[2] = static_cast<char>(v);
    in += 4;
    out += 3;
  }
}

}  // namespace

std::optional<size_t> decode_base64_into(std::string_view data, char* out) {
  const auto* in = reinterpret_cast<const unsigned char*>(data.data());
  const unsigned char* const end = in + data.size();
  char* const start = out;
  const char* const out_end = out + decoded_capacity(data.size());
#ifdef VELKA_BASE64_AVX2
  const bool avx2 = cpu_has_avx2();
#endif
  uint32_t bits = 0;  // pending bits, fewer than 8 after each symbol
  int bit_count = 0;
  while (true) {
    // The fast paths work on aligned groups only: 4 symbols make 3 whole bytes and leave no bits.
    if (bit_count == 0) {
#ifdef VELKA_BASE64_AVX2
      if (avx2) decode_blocks_avx2(in, end, out, out_end);
#endif
      decode_groups(in, end, out);
    }
    if (in == end) break;
    const int8_t v = kByteClass[*in++];
    if (v >= 0) {
      bits = (bits << 6) | static_cast<uint32_t>(v);
      bit_count += 6;
      if (bit_count >= 8) {
        bit_count -= 8;
        *out++ = static_cast<char>(bits >> bit_count);
        bits &= (1u << bit_count) - 1;
      }
    } else if (v == kEnd) {
      break;
    } else if (v == kBad) {
      return std::nullopt;
    }
  }
  return static_cast<size_t>(out - start);
}

std::optional<DecodedChunk> decode_base64_chunk(std::string_view data) {
  DecodedChunk chunk;
  chunk.buffer = std::make_unique_for_overwrite<char[]>(decoded_capacity(data.size()));
  const auto size = decode_base64_into(data, chunk.buffer.get());
  if (!size) return std::nullopt;
  chunk.size = *size;
  return chunk;
}

}  // namespace velka::updater
