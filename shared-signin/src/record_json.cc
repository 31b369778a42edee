/*
 * Turns stored record text into its raw fields in one forward pass, or gives nothing.
 * parse_record_json checks the encoding, picks the object or array form by the first character and
 * at the end insists that no text is left over. One Reader holds the position and the helpers move
 * it on; nothing backs up, so a failed read ends the whole parse. The bounds on user id and token
 * are not tested here.
 */
#include "shared-signin/src/record_json.h"

#include <limits>
#include <vector>

#include "platform/os/json_string.h"
#include "platform/os/text.h"

namespace velka::signin {

namespace {

struct Number {
  bool negative = false;
  bool integral = true;     // no fraction and no exponent
  // A view into the reader's text, valid only as long as that text is.
  std::string_view digits;  // the integer part, without the sign
};

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }
  // The end of the text and a real NUL byte both give '\0', so at_end() is needed to tell them
  // apart.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }

  bool consume(char c) {
    if (peek() != c || at_end()) return false;
    ++pos_;
    return true;
  }

  void skip_white_space() {
    while (!at_end()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
      ++pos_;
    }
  }

  // A string at the current position. `out` null skips it: a skipped string's \u escapes need
  // only their four hex digits, since whether they pair up matters only for text that is used.
  // The whole text was checked for UTF-8 already; a lone surrogate escape is refused.
  bool read_string(std::string* out) {
    if (peek() != '"' || at_end()) return false;
    return platform::read_json_string(text_, pos_, out, platform::JsonStringRules{}) ==
           platform::JsonStringFault::kNone;
  }

  // Reads the longest JSON number here and leaves what follows to the caller: for 01 it takes the
  // 0, and the caller then finds a 1 where a comma or bracket must stand. For -12.5e3 it gives
  // negative, digits "12" and integral false.
  bool read_number(Number& number) {
    const size_t start = pos_;
    number.negative = consume('-');
    const size_t int_start = pos_;
    if (consume('0')) {
      // a leading zero stands alone
    } else if (is_digit(peek()) && !at_end()) {
      while (!at_end() && is_digit(peek())) ++pos_;
    } else {
      return false;
    }
    number.digits = text_.substr(int_start, pos_ - int_start);
    number.integral = true;
    if (consume('.')) {
      number.integral = false;
      if (!read_digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      number.integral = false;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!read_digits()) return false;
    }
    return pos_ > start;
  }

  bool read_literal(std::string_view word) {
    // Near the end substr gives a shorter piece, which compares unequal, so a cut-off "tru" fails.
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Any one JSON value, however deeply nested, without recursion.
  bool skip_value() {
    // Kept on the heap, so nesting depth costs one byte a level and no call stack. For
    // [1,{"b":null}] it grows to "[{" and is emptied again by the two closing brackets.
    std::vector<char> open;  // '{' or '[' for each container not yet closed
    for (;;) {
      skip_white_space();
      // Turns false when a container with content was just opened: its first value must be read
      // before anything can close.
      bool value_done = true;
      switch (peek()) {
        case '"':
          if (!read_string(nullptr)) return false;
          break;
        case 't':
          if (!read_literal("true")) return false;
          break;
        case 'f':
          if (!read_literal("false")) return false;
          break;
        case 'n':
          if (!read_literal("null")) return false;
          break;
        case '{':
          ++pos_;
          skip_white_space();
          // An empty container is a finished value; this break leaves the switch with nothing
          // pushed.
          if (consume('}')) break;
          open.push_back('{');
          if (!read_member_name()) return false;
          value_done = false;
          break;
        case '[':
          ++pos_;
          skip_white_space();
          if (consume(']')) break;
          open.push_back('[');
          value_done = false;
          break;
        default: {
          // The end of the text lands here too, since peek() then gives '\0'.
          if (at_end()) return false;
          Number number;
          if (!read_number(number)) return false;
          break;
        }
      }
      if (!value_done) continue;
      // Close every container that ends here; stop at the next element or member.
      bool next_element = false;
      while (!open.empty() && !next_element) {
        skip_white_space();
        if (consume(',')) {
          // In an object the comma must bring another name. In either container it also demands
          // another value, so [1,] fails on the next round, where ']' starts no value.
          if (open.back() == '{' && !read_member_name()) return false;
          next_element = true;
        } else if (consume(open.back() == '{' ? '}' : ']')) {
          open.pop_back();
        } else {
          return false;
        }
      }
      // No comma was taken, so the loop ended because the outermost value is closed.
      if (!next_element) return true;
    }
  }

 private:
  static bool is_digit(char c) { return c >= '0' && c <= '9'; }

  bool read_digits() {
    const size_t start = pos_;
    while (!at_end() && is_digit(peek())) ++pos_;
    return pos_ > start;
  }

  // A member name inside a skipped value, and its colon.
  bool read_member_name() {
    skip_white_space();
    if (!read_string(nullptr)) return false;
    skip_white_space();
    return consume(':');
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The magnitude of an integer's digits, none past `limit`.
std::optional<uint64_t> magnitude(std::string_view digits, uint64_t limit) {
  uint64_t value = 0;
  for (char c : digits) {
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, so value cannot overflow. With limit 255, "256" reaches value 25
    // and d 6: (255 - 6) / 10 is 24, and 25 is refused; for "255" the quotient is 25 and passes.
    // The limit must be at least 9, or limit - d would wrap.
    if (value > (limit - d) / 10) return std::nullopt;
    value = value * 10 + d;
  }
  return value;
}

bool read_version(Reader& reader, uint64_t& v) {
  Number number;
  if (!reader.read_number(number) || !number.integral) return false;
  const auto value = magnitude(number.digits, 255);
  if (!value) return false;
  // -0 is an integer equal to 0 and passes; other negative values are refused.
  if (number.negative && *value != 0) return false;
  v = *value;
  return true;
}

bool read_time(Reader& reader, int64_t& updated_at) {
  Number number;
  if (!reader.read_number(number) || !number.integral) return false;
  constexpr uint64_t kMaxPositive = std::numeric_limits<int64_t>::max();
  // The negative side reaches one further, to 9223372036854775808, the magnitude of the smallest
  // int64_t.
  const auto value = magnitude(number.digits, number.negative ? kMaxPositive + 1 : kMaxPositive);
  if (!value) return false;
  // Negated while unsigned, because the magnitude of the smallest int64_t does not fit the signed
  // type. For 7 this wraps to 2^64 - 7, which converts to -7.
  updated_at = number.negative ? static_cast<int64_t>(0 - *value) : static_cast<int64_t>(*value);
  return true;
}

std::optional<StoredRecordFields> read_object_form(Reader& reader) {
  StoredRecordFields fields;
  bool have_v = false, have_user = false, have_token = false, have_time = false;
  reader.consume('{');
  reader.skip_white_space();
  if (reader.consume('}')) return std::nullopt;
  std::string key;
  for (;;) {
    reader.skip_white_space();
    if (!reader.read_string(&key)) return std::nullopt;
    reader.skip_white_space();
    if (!reader.consume(':')) return std::nullopt;
    reader.skip_white_space();
    // Stays null for an unknown key, which may therefore repeat.
    bool* seen = nullptr;
    bool read = false;
    if (key == "v") {
      seen = &have_v;
      // The flag is tested first, so a second "v" fails before it can overwrite the first value.
      read = !*seen && read_version(reader, fields.v);
    } else if (key == "user_id") {
      seen = &have_user;
      read = !*seen && reader.read_string(&fields.user_id);
    } else if (key == "refresh_token") {
      seen = &have_token;
      read = !*seen && reader.read_string(&fields.refresh_token);
    } else if (key == "updated_at") {
      seen = &have_time;
      read = !*seen && read_time(reader, fields.updated_at);
    } else {
      read = reader.skip_value();
    }
    if (!read) return std::nullopt;
    if (seen) *seen = true;
    reader.skip_white_space();
    if (reader.consume(',')) continue;
    if (reader.consume('}')) break;
    return std::nullopt;
  }
  // updated_at may be missing and then keeps its default 0; have_time serves only to refuse a
  // duplicate.
  if (!have_v || !have_user || !have_token) return std::nullopt;
  return fields;
}

// The values go by position: version, user id, token and an optional time. After a third comma the
// time is required.
std::optional<StoredRecordFields> read_array_form(Reader& reader) {
  StoredRecordFields fields;
  reader.consume('[');
  reader.skip_white_space();
  if (!read_version(reader, fields.v)) return std::nullopt;
  reader.skip_white_space();
  if (!reader.consume(',')) return std::nullopt;
  reader.skip_white_space();
  if (!reader.read_string(&fields.user_id)) return std::nullopt;
  reader.skip_white_space();
  if (!reader.consume(',')) return std::nullopt;
  reader.skip_white_space();
  if (!reader.read_string(&fields.refresh_token)) return std::nullopt;
  reader.skip_white_space();
  if (reader.consume(']')) return fields;
  if (!reader.consume(',')) return std::nullopt;
  reader.skip_white_space();
  if (!read_time(reader, fields.updated_at)) return std::nullopt;
  reader.skip_white_space();
  if (!reader.consume(']')) return std::nullopt;
  return fields;
}

}  // namespace

std::optional<StoredRecordFields> parse_record_json(std::string_view text) {
  // Outside strings only ASCII may stand, so checking the whole text checks every string.
  if (!platform::is_valid_utf8(text)) return std::nullopt;
  Reader reader(text);
  reader.skip_white_space();
  std::optional<StoredRecordFields> fields;
  if (reader.peek() == '{') {
    fields = read_object_form(reader);
  } else if (reader.peek() == '[') {
    fields = read_array_form(reader);
  }
  if (!fields) return std::nullopt;
  reader.skip_white_space();
  // A second value or stray text after the record makes the whole text invalid.
  if (!reader.at_end()) return std::nullopt;
  return fields;
}

}  // namespace velka::signin
