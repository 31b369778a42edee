/*
 * Checks Sha256 against fixed digests, then checks that cutting the input into pieces leaves the
 * digest unchanged. Both tests use hex_of, which runs a fresh object through one update and one
 * finish.
 */
#include "platform/os/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace velka::platform {
namespace {

std::string hex_of(std::string_view bytes) {
  Sha256 sha;
  sha.update(bytes);
  auto digest = sha.finish();
  EXPECT_TRUE(digest) << digest.error().text;
  return digest ? Sha256::hex(*digest) : std::string();
}

TEST(Sha256Test, KnownDigests) {
  EXPECT_EQ(hex_of(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(hex_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(hex_of(std::string(1000000, 'a')),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Sha256Test, SplitInputGivesTheDigestOfTheWhole) {
  std::string text;
  // The cast wraps at 256, so the text holds each byte value, NUL included.
  for (int i = 0; i < 1000; ++i) text.push_back(static_cast<char>(i));
  const std::string whole = hex_of(text);
  // SHA-256 hashes 64-byte blocks and its padding takes at least 9 bytes: a 55-byte tail still
  // fits one block, a 56-byte tail needs another.
  for (size_t step : {1u, 7u, 55u, 56u, 63u, 64u, 65u, 300u}) {
    Sha256 sha;
    for (size_t at = 0; at < text.size(); at += step) sha.update(text.substr(at, step));
    auto digest = sha.finish();
    ASSERT_TRUE(digest) << digest.error().text;
    EXPECT_EQ(Sha256::hex(*digest), whole) << step;
  }
}

}  // namespace
}  // namespace velka::platform
