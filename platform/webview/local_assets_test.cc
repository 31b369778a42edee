/*
 * Compresses texts on the spot and checks that serving or decoding gives them back, and that
 * unknown paths, oversized output and damaged streams fail.
 */
#include "platform/webview/local_assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

namespace velka::platform::webview_detail {
namespace {

std::string compress(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  // The size goes in as the buffer's capacity and comes back as the compressed length, to which
  // the string is then cut.
  size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, 22, BROTLI_MODE_TEXT, text.size(),
                                    reinterpret_cast<const uint8_t*>(text.data()), &size,
                                    reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(LocalAssets, ServesTheStoredPageDecoded) {
  std::string page = "<!doctype html><!-- a note --><html><body></body></html>";
  std::map<std::string, std::string> assets{{"/index.html", compress(page)}};
  auto served = serve_local_page(assets, "/index.html");
  ASSERT_TRUE(served.ok()) << served.error().text;
  EXPECT_EQ(served->body, page);
  EXPECT_EQ(served->mime_type, "text/html");
  EXPECT_FALSE(serve_local_page(assets, "/other.html").ok());
  // Paths are matched literally: "/" does not stand for the index page, and the leading slash is
  // required.
  EXPECT_FALSE(serve_local_page(assets, "/").ok());
  EXPECT_FALSE(serve_local_page(assets, "index.html").ok());
}

TEST(LocalAssets, LargeOutputDecodesAcrossBuffers) {
  std::string text;
  // The result is several hundred thousand bytes, far beyond the decoder's 16384-byte buffer, so
  // many rounds are joined.
  for (int i = 0; i < 100000; ++i) text += std::to_string(i * 7919 % 10007) + ",";
  auto decoded = brotli_decode(compress(text));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(*decoded, text);
  EXPECT_FALSE(brotli_decode(compress(text), 1000).ok());
}

TEST(LocalAssets, DamagedStreamsFail) {
  std::string stream = compress("<html>hello hello hello</html>");
  // Three kinds of damage: a missing end, an extra byte after the end, and bytes that are no
  // stream.
  EXPECT_FALSE(brotli_decode(stream.substr(0, stream.size() - 2)).ok());
  EXPECT_FALSE(brotli_decode(stream + "x").ok());
  EXPECT_FALSE(brotli_decode("\xff\xff\xff\xff").ok());
}

}  // namespace
}  // namespace velka::platform::webview_detail
