#include "src/main/offline/offline_page.h"

#include <array>
#include <utility>

#include "scripts/offline_page.h"
#include "src/main/base/script_literal.h"
#include "src/main/offline/offline_texts.h"

namespace velka::offline {
namespace {

// The engine's policy errors: 100 a type it cannot show, 101 an address it cannot show
// (mailto:, an unknown scheme), 102 a load that became a download or that a policy decision
// ignored, 103 a restricted port. The engine keeps the page it showed; no other of its error
// domains uses these numbers.
constexpr int kFirstPolicyError = 100;
constexpr int kLastPolicyError = 103;

// Fills every token of the template in one pass, so that a value that happens to hold a token
// is never filled itself.
std::string fill_template(
    std::string_view page,
    const std::array<std::pair<std::string_view, std::string_view>, 3>& values) {
  std::string out;
  out.reserve(page.size() + 256);
  size_t at = 0;
  while (at < page.size()) {
    size_t next = std::string_view::npos;
    const std::pair<std::string_view, std::string_view>* found = nullptr;
    for (const auto& value : values) {
      const size_t hit = page.find(value.first, at);
      if (hit < next) {
        next = hit;
        found = &value;
      }
    }
    if (!found) break;
    out.append(page.substr(at, next - at));
    out.append(found->second);
    at = next + found->first.size();
  }
  if (at < page.size()) out.append(page.substr(at));
  return out;
}

}  // namespace

bool shows_offline_page(const platform::LoadFailure& failure) {
  if (failure.cancelled) return false;
  return failure.code < kFirstPolicyError || failure.code > kLastPolicyError;
}

std::string offline_status_line(int code) {
  return std::string(kOfflineStatusPrefix) + std::to_string(code);
}

std::string escape_html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string offline_page_html(std::string_view title, int code, std::string_view start_address) {
  const std::string escaped_title = escape_html_text(title);
  const std::string status = escape_html_text(offline_status_line(code));
  const std::string retry =
      shell::script_string_literal(start_address, shell::LiteralPlace::kHtmlScriptElement);
  return fill_template(scripts::OFFLINE_PAGE, {{
                                                  {scripts::kOfflineTitleToken, escaped_title},
                                                  {scripts::kOfflineStatusToken, status},
                                                  {scripts::kOfflineRetryToken, retry},
                                              }});
}

}  // namespace velka::offline
