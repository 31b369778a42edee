#include "config/embedded_assets.h"

#include <gtest/gtest.h>

#include "platform/os/file.h"

namespace velka::config {
namespace {

// Reads the Brotli stream header (RFC 7932 9.1, 9.2): the window bits and the first meta-block.
struct StreamHeader {
  int window_bits = 0;
  bool is_last = false;
  bool is_last_empty = false;
  size_t meta_block_length = 0;
};

StreamHeader read_header(std::string_view s) {
  size_t bit = 0;
  const auto take = [&](int n) {
    unsigned value = 0;
    for (int k = 0; k < n; ++k, ++bit) {
      value |= ((static_cast<unsigned char>(s[bit / 8]) >> (bit % 8)) & 1u) << k;
    }
    return value;
  };
  StreamHeader h;
  if (take(1) == 0) {
    h.window_bits = 16;
  } else {
    const unsigned n = take(3);
    h.window_bits = n != 0 ? 17 + static_cast<int>(n) : -1;  // the 3-bit forms suffice here
  }
  h.is_last = take(1) == 1;
  if (h.is_last) h.is_last_empty = take(1) == 1;
  const unsigned nibbles = take(2) + 4;
  h.meta_block_length = take(static_cast<int>(nibbles) * 4) + 1;
  return h;
}

TEST(EmbeddedAssetsTest, IndexIsTheStubPageDecompressed) {
  const EmbeddedAssets assets = embedded_assets();
  ASSERT_EQ(assets.pages.size(), 1u);
  const auto page = assets.page("/index.html");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->size(), 472u);
  // The page in the tree is what the program serves.
  auto source = platform::read_file_bytes(VELKA_STUB_PAGE_PATH);
  ASSERT_TRUE(source) << source.error().text;
  EXPECT_EQ(*page, *source);
  EXPECT_TRUE(page->starts_with("<!doctype html>"));
  EXPECT_NE(page->find("<body></body>"), std::string::npos);
  EXPECT_EQ(page->find("<script"), std::string::npos);
  EXPECT_TRUE(assets.script_hashes.empty());
  EXPECT_TRUE(assets.style_hashes.empty());
}

TEST(EmbeddedAssetsTest, StoredAsOneLastMetaBlockWithAFourMebibyteWindow) {
  const std::string_view stored = stub_page_brotli();
  EXPECT_LT(stored.size(), 472u);
  const StreamHeader h = read_header(stored);
  EXPECT_EQ(h.window_bits, 22);
  EXPECT_TRUE(h.is_last);
  EXPECT_FALSE(h.is_last_empty);
  EXPECT_EQ(h.meta_block_length, 472u);
}

TEST(EmbeddedAssetsTest, OtherPathsFindNothing) {
  const EmbeddedAssets assets = embedded_assets();
  for (const char* path : {"index.html", "/", "/INDEX.HTML", "/index.html/", "/other.html", ""}) {
    EXPECT_FALSE(assets.page(path)) << path;
  }
}

TEST(EmbeddedAssetsTest, DamagedStreamsFail) {
  const std::string stored(stub_page_brotli());
  EXPECT_FALSE(brotli_decompress(stored.substr(0, stored.size() - 3)));
  EXPECT_FALSE(brotli_decompress(stored + "x"));
  EXPECT_FALSE(brotli_decompress("not brotli at all"));
}

}  // namespace
}  // namespace velka::config
