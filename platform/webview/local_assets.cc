/*
 * Looks up a stored page by its exact path, decompresses it with a size limit and pairs the body
 * with a type chosen from the path's extension. A missing page and a stream that cannot be decoded
 * both come back as errors, so a partial body is not served.
 */
#include "platform/webview/local_assets.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

namespace velka::platform::webview_detail {

Result<std::string> brotli_decode(std::string_view stream, size_t max_size) {
  // The deleter frees the decoder on every return below.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return Error::message("out of memory");
  std::string out;
  size_t available_in = stream.size();
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stream.data());
  std::array<uint8_t, 16384> buffer;
  while (true) {
    size_t available_out = buffer.size();
    uint8_t* next_out = buffer.data();
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                               &available_out, &next_out, nullptr);
    // Append before looking at the result, because the final call delivers output together with
    // success.
    out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - available_out);
    // Checked after each buffer, so the output passes the limit by at most 16384 bytes before
    // decoding stops.
    if (out.size() > max_size) return Error::message("built-in page too large");
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return Error::message("trailing bytes after the Brotli stream");
      return out;
    }
    // The decoder keeps its position in the state and in next_in, so the next round just offers an
    // empty buffer.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    // The whole stream was given at the start, so a request for more input means it was cut short.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      return Error::message("truncated Brotli stream");
    }
    return Error::message(std::string("broken Brotli stream: ") +
                          BrotliDecoderErrorString(BrotliDecoderGetErrorCode(state.get())));
  }
}

std::string_view mime_type_for(std::string_view path) {
  struct Entry {
    std::string_view extension;
    std::string_view mime;
  };
  static constexpr Entry kTypes[] = {
      {".html", "text/html"},        {".htm", "text/html"},  {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},   {".json", "application/json"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},  {".ico", "image/x-icon"},
      {".wasm", "application/wasm"}, {".txt", "text/plain"}, {".woff2", "font/woff2"},
  };
  for (const auto& entry : kTypes) {
    // The match is case-sensitive and on the suffix: "/a.json" does not match ".js", and "/A.HTML"
    // gets the fallback type.
    if (path.ends_with(entry.extension)) return entry.mime;
  }
  return "application/octet-stream";
}

Result<LocalPage> serve_local_page(const std::map<std::string, std::string>& assets,
                                   std::string_view path) {
  auto it = assets.find(std::string(path));
  if (it == assets.end()) return Error::message("no built-in page at " + std::string(path));
  auto body = brotli_decode(it->second);
  if (!body) return body.error();
  // The type is a view of a string literal, so it stays valid after the page is gone.
  return LocalPage{std::move(*body), mime_type_for(path)};
}

}  // namespace velka::platform::webview_detail
