// The built-in pages, stored Brotli-compressed in the program and decompressed when served.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/result.h"

namespace velka::config {

struct EmbeddedAssets {
  // Path ("/index.html") to the page's Brotli stream.
  std::map<std::string, std::string_view, std::less<>> pages;
  // Hashes for a content security policy; the shell sets none.
  std::vector<std::string> script_hashes;
  std::vector<std::string> style_hashes;

  // The decompressed page at `path`, or none when there is no such page or it does not decode.
  std::optional<std::string> page(std::string_view path) const;
};

// The program's asset table: one page, "/index.html", the empty stub page.
EmbeddedAssets embedded_assets();

// The stub page as stored: a Brotli stream made at build time from dist-stub/index.html.
std::string_view stub_page_brotli();

// Decodes a complete Brotli stream; trailing bytes or a truncated stream fail.
platform::Result<std::string> brotli_decompress(std::string_view stream);

}  // namespace velka::config
