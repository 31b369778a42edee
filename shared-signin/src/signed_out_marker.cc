#include "shared-signin/src/signed_out_marker.h"

#include <limits>
#include <string>

#include "platform/os/file.h"
#include "platform/os/text.h"
#include "shared-signin/src/record_dir.h"
#include "shared-signin/src/shared_record.h"

namespace velka::signin {

int64_t parse_signed_out_at(std::string_view text) {
  if (!platform::is_valid_utf8(text)) return 0;
  std::string_view rest = platform::trim_unicode_white_space(text);
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty()) return 0;
  constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
  const uint64_t limit = negative ? kMaxPositive + 1 : kMaxPositive;
  uint64_t value = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return 0;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (value > (limit - d) / 10) return 0;
    value = value * 10 + d;
  }
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

namespace {

// The marker in a directory already judged to be the user's own.
int64_t read_marker_in_private_dir(const std::filesystem::path& dir) {
  auto text = platform::read_text_file(dir / kSignedOutMarkerFileName, platform::Links::kRefuse);
  if (!text) return 0;
  return parse_signed_out_at(text.value());
}

}  // namespace

int64_t read_signed_out_at(const std::filesystem::path& dir) {
  // A marker that another user could have planted would sign this one out at will.
  if (!record_dir_is_private(dir)) return 0;
  return read_marker_in_private_dir(dir);
}

int64_t next_signed_out_at(int64_t old_value, int64_t now) {
  const int64_t bumped =
      static_cast<int64_t>(static_cast<uint64_t>(old_value) + 1);  // wraps at the top
  return bumped > now ? bumped : now;
}

void write_signed_out_at(const std::filesystem::path& dir) {
  if (!prepare_record_dir(dir)) return;
  const int64_t value = next_signed_out_at(read_marker_in_private_dir(dir), now_ms());
  // Through a link the truncation would hit whatever file it names.
  auto file = platform::create_file(dir / kSignedOutMarkerFileName, platform::Links::kRefuse);
  if (!file) return;
  (void)platform::write_bytes(file.value(), std::to_string(value) + "\n");
}

}  // namespace velka::signin
