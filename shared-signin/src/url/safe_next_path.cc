#include "shared-signin/src/url/safe_next_path.h"

#include "platform/os/text.h"

namespace velka::signin {

namespace {

// The URL parser drops these wherever they stand, so "/\t/evil" reaches the platform as
// "//evil": they go before any test is made.
std::string without_tab_and_newlines(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') kept.push_back(c);
  }
  return kept;
}

}  // namespace

std::string safe_next_path(std::string_view address) {
  const std::string cleaned = without_tab_and_newlines(address);
  std::string_view text = platform::trim_unicode_white_space(cleaned);
  if (const size_t scheme_end = text.find("://"); scheme_end != std::string_view::npos) {
    text.remove_prefix(scheme_end + 3);
  }
  const size_t start = text.find_first_of("/?#");
  if (start == std::string_view::npos) return "/";
  text.remove_prefix(start);
  if (text.front() != '/') return "/" + std::string(text);
  // On the platform's https origin a backslash reads as a slash, and "//host" or "/\host" names
  // another host: the whole leading run becomes one slash.
  const size_t run = text.find_first_not_of("/\\");
  return "/" + std::string(run == std::string_view::npos ? std::string_view() : text.substr(run));
}

}  // namespace velka::signin
