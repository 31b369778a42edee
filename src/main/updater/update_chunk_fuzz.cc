// Fuzzes the two readings of page input: the Base64 chunk decoder (its fast paths against the
// rules read one byte at a time) and the installer file-name cleaning.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "src/main/updater/base64_chunk.h"
#include "src/main/updater/base64_reference.h"
#include "src/main/updater/installer_name.h"

namespace {

bool is_kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  // Mostly symbols, so the fast paths run: the input's bytes pick symbols, except where the
  // fuzzer's byte is already special.
  std::string text(input);
  for (char& c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 && u < 0xf8) {
      c = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[u & 63];
    }
  }
  for (std::string_view chunk : {input, std::string_view(text)}) {
    const auto decoded = velka::updater::decode_base64_chunk(chunk);
    const auto expected = velka::updater::testing::reference_decode(chunk);
    if (decoded.has_value() != expected.has_value()) std::abort();
    if (decoded && decoded->bytes() != *expected) std::abort();
    if (decoded && decoded->size > velka::updater::decoded_capacity(chunk.size())) std::abort();
  }

  const std::string name = velka::updater::clean_installer_name(input);
  if (name.size() > input.size()) std::abort();
  for (char c : name) {
    if (!is_kept(c)) std::abort();
  }
  if (!name.empty() && (name.front() == '.' || name.back() == '.')) std::abort();
  if (input.find_last_of("/\\") != std::string_view::npos &&
      name.size() > input.size() - input.find_last_of("/\\") - 1) {
    std::abort();
  }
  const auto check = velka::updater::check_installer_name(input);
  if (check.accepted) {
    if (check.accepted->name != name || name.size() > 128) std::abort();
    if (velka::updater::installer_kind(name) != check.accepted->kind) std::abort();
  } else if (check.refusal.empty()) {
    std::abort();
  }
  return 0;
}
