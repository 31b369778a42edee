#include "src/main/updater/base64_chunk.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "src/main/updater/base64_reference.h"

namespace velka::updater {
namespace {

using testing::reference_decode;

std::optional<std::string> decode(std::string_view data) {
  auto chunk = decode_base64_chunk(data);
  if (!chunk) return std::nullopt;
  return std::string(chunk->bytes());
}

struct Case {
  const char* name;
  std::string input;
  std::optional<std::string> expected;
};

TEST(Base64ChunkTest, FollowsTheLenientRules) {
  const Case cases[] = {
      {"plain", "QUJD", "ABC"},
      {"two chunks across a line break", "QUJD\r\nREVG", "ABCDEF"},
      {"white space anywhere", " Q\tU J\nD\r", "ABC"},
      {"equals ends the chunk, junk after it ignored", "QUJD=-_\x01\xff!!", "ABC"},
      {"equals in the middle ends it", "QU=JD", "A"},
      {"hyphen fails", "QUJD-", std::nullopt},
      {"underscore fails", "QUJ_", std::nullopt},
      {"vertical tab fails", "QUJD\v", std::nullopt},
      {"form feed fails", "\fQUJD", std::nullopt},
      {"NUL fails", std::string("QU\0JD", 5), std::nullopt},
      {"non-ASCII fails", "QUJD\xc3\xa9", std::nullopt},
      {"two symbols give one byte", "QQ", "A"},
      {"one symbol gives nothing", "Q", ""},
      {"empty gives nothing", "", ""},
      {"only white space", " \r\n\t", ""},
      {"padding is not checked", "QQ==", "A"},
      {"missing padding is fine", "QUI", "AB"},
      {"leftover bits are dropped", "QUJDR", "ABC"},
      {"plus and slash", "+/+/", "\xfb\xff\xbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(c.input), c.expected) << c.name;
    EXPECT_EQ(reference_decode(c.input), c.expected) << c.name << " (reference)";
  }
}

// Every byte value at every place of a block that the fast paths take whole, with the block
// long enough for them, must be read as the byte-at-a-time rules read it.
TEST(Base64ChunkTest, EveryByteAtEveryPlaceOfABlock) {
  const std::string base(96, 'A');
  for (size_t at : {0u, 1u, 3u, 4u, 17u, 31u, 32u, 33u, 63u, 64u, 70u, 95u}) {
    for (int b = 0; b < 256; ++b) {
      std::string input = base;
      input[at] = static_cast<char>(b);
      ASSERT_EQ(decode(input), reference_decode(input)) << "byte " << b << " at " << at;
    }
  }
}

TEST(Base64ChunkTest, AgreesWithTheRulesOnRandomText) {
  std::mt19937 random(20240601);
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int round = 0; round < 3000; ++round) {
    const size_t length = random() % 300;
    std::string input;
    for (size_t i = 0; i < length; ++i) {
      const uint32_t pick = random() % 1000;
      if (pick < 6)
        input.push_back(" \r\n\t"[random() % 4]);
      else if (pick == 6 && round % 3 == 0)
        input.push_back('=');
      else if (pick == 7 && round % 5 == 0)
        input.push_back(static_cast<char>(random() % 256));
      else
        input.push_back(alphabet[random() % 64]);
    }
    ASSERT_EQ(decode(input), reference_decode(input)) << input;
  }
}

TEST(Base64ChunkTest, DecodesLongTextWithinItsBuffer) {
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 256));
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) |
                       (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) text.push_back(kAlphabet[(v >> s) & 63]);
  }
  const std::string expected = bytes.substr(0, bytes.size() / 3 * 3);
  EXPECT_EQ(decode(text), expected);
  // The buffer is sized from the text; a chunk that decodes to its full capacity fits.
  EXPECT_LE(expected.size(), decoded_capacity(text.size()));
}

}  // namespace
}  // namespace velka::updater
