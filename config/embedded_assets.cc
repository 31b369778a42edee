#include "config/embedded_assets.h"

#include <brotli/decode.h>

#include <cstdint>
#include <memory>

namespace velka::config {

extern const unsigned char kStubPageBrotli[];
extern const size_t kStubPageBrotliSize;

namespace {

constexpr std::string_view kIndexPath = "/index.html";

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::string_view stub_page_brotli() {
  return {reinterpret_cast<const char*>(kStubPageBrotli), kStubPageBrotliSize};
}

EmbeddedAssets embedded_assets() {
  EmbeddedAssets assets;
  assets.pages.emplace(kIndexPath, stub_page_brotli());
  return assets;
}

std::optional<std::string> EmbeddedAssets::page(std::string_view path) const {
  const auto it = pages.find(path);
  if (it == pages.end()) return std::nullopt;
  auto decoded = brotli_decompress(it->second);
  if (!decoded) return std::nullopt;
  return std::move(decoded.value());
}

platform::Result<std::string> brotli_decompress(std::string_view stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return platform::Error::message("out of memory");
  std::string out;
  size_t available_in = stream.size();
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stream.data());
  uint8_t buffer[4096];
  for (;;) {
    size_t available_out = sizeof buffer;
    uint8_t* next_out = buffer;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - available_out);
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (available_in != 0)
          return platform::Error::message("trailing bytes after brotli stream");
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        continue;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        return platform::Error::message("truncated brotli stream");
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return platform::Error::message(
            std::string("brotli: ") +
            BrotliDecoderErrorString(BrotliDecoderGetErrorCode(decoder.get())));
    }
  }
}

}  // namespace velka::config
