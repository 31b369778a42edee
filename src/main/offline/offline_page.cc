#include "src/main/offline/offline_page.h"

#include <array>
#include <cstdint>
#include <utility>

#include "platform/os/text.h"
#include "scripts/offline_page.h"
#include "src/main/offline/offline_texts.h"
#include "src/main/utf8_code_point.h"

namespace velka::offline {
namespace {

// The engine's policy errors: 100 a type it cannot show, 101 an address it cannot show
// (mailto:, an unknown scheme), 102 a load that became a download or that a policy decision
// ignored, 103 a restricted port. The engine keeps the page it showed; no other of its error
// domains uses these numbers.
constexpr int kFirstPolicyError = 100;
constexpr int kLastPolicyError = 103;

void append_unicode_escape(std::string& out, uint32_t code_point) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code_point >> shift) & 0xF];
}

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

std::string retry_script_literal(std::string_view value) {
  std::string mended;
  if (!platform::is_valid_utf8(value)) {
    mended = platform::utf8_lossy(value);
    value = mended;
  }
  std::string out = "\"";
  for (size_t i = 0; i < value.size();) {
    const size_t start = i;
    const uint32_t c = shell::next_code_point(value, i);
    const std::string_view sequence = value.substr(start, i - start);
    switch (c) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '<':  // "</script" must not appear, nor "<!--"
        append_unicode_escape(out, c);
        continue;
      default:
        break;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const bool line_break = c == 0x2028 || c == 0x2029;
    if (control || line_break) {
      append_unicode_escape(out, c);
    } else {
      out.append(sequence);
    }
  }
  out += '"';
  return out;
}

std::string offline_page_html(std::string_view title, int code, std::string_view start_address) {
  const std::string escaped_title = escape_html_text(title);
  const std::string status = escape_html_text(offline_status_line(code));
  const std::string retry = retry_script_literal(start_address);
  return fill_template(scripts::OFFLINE_PAGE, {{
                                                  {scripts::kOfflineTitleToken, escaped_title},
                                                  {scripts::kOfflineStatusToken, status},
                                                  {scripts::kOfflineRetryToken, retry},
                                              }});
}

}  // namespace velka::offline
