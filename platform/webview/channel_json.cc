/*
 * Parses JSON text into Json values, splits a call envelope into its fields, and turns byte
 * strings back into raw bytes. Both JSON paths share Reader, a cursor that moves forward through
 * the text. read_json has it build the whole value, while read_envelope uses only its number,
 * string and punctuation steps and cuts off the arguments unparsed. Malformed arguments therefore
 * pass read_envelope and show up only when that text is parsed itself.
 */
#include "platform/webview/channel_json.h"

#include <charconv>

#include "platform/os/json_string.h"

namespace velka::platform::webview_detail {
namespace {

// The engine writes lone surrogates of invalid UTF-16 as \u escapes; raw bytes must be UTF-8.
constexpr JsonStringRules kChannelStrings{.replace_lone_surrogates = true, .check_utf8 = true};

// Holds pointers into the caller's text, so that text must outlive the reader. Methods return
// false on failure; those that go through fail() also leave a message for read_document.
class Reader {
 public:
  Reader(std::string_view text, int max_depth)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(begin_),
        end_(begin_ + text.size()),
        max_depth_(max_depth) {}

  Result<Json> read_document() {
    Json value;
    skip_space();
    if (!read_value(value, 0)) return failure();
    skip_space();
    // One value must fill the whole input. This also catches what a value leaves behind: in "01"
    // the number ends after the 0 and the 1 is refused here.
    if (p_ != end_) {
      fail("trailing characters");
      return failure();
    }
    return value;
  }

  bool read_string_value(std::string& out) { return read_string(out); }
  // Takes digits only: from_chars accepts no sign for an unsigned type, and a value past 64 bits
  // gives an error. On failure the cursor stays where it was.
  bool read_u64(uint64_t& out) {
    const char* b = reinterpret_cast<const char*>(p_);
    auto [ptr, ec] = std::from_chars(b, reinterpret_cast<const char*>(end_), out);
    if (ec != std::errc() || ptr == b) return false;
    p_ = reinterpret_cast<const unsigned char*>(ptr);
    return true;
  }
  // Skips white space on both sides of the character, so after success the cursor is at the next
  // token. It sets no message.
  bool expect(char c) {
    skip_space();
    if (p_ == end_ || *p_ != static_cast<unsigned char>(c)) return false;
    ++p_;
    skip_space();
    return true;
  }
  const unsigned char* position() const { return p_; }
  bool at(char c) const { return p_ != end_ && *p_ == static_cast<unsigned char>(c); }

 private:
  Error failure() const { return Error::message(error_); }
  // Keeps the first message, so the innermost cause survives while callers unwind. Returns false
  // so that callers can return the call directly.
  bool fail(const char* what) {
    if (error_.empty()) error_ = what;
    return false;
  }

  void skip_space() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // The depth passed in is the number of containers already open. Scalars don't add to it, so with
  // a limit of 1 "[1]" is read and "[[1]]" is refused.
  bool read_value(Json& out, int depth) {
    if (p_ == end_) return fail("unexpected end of input");
    switch (*p_) {
      case '{':
        return read_object(out, depth + 1);
      case '[':
        return read_array(out, depth + 1);
      case '"': {
        std::string s;
        if (!read_string(s)) return false;
        out = Json(std::move(s));
        return true;
      }
      case 't':
        return read_literal("true", Json(true), out);
      case 'f':
        return read_literal("false", Json(false), out);
      case 'n':
        return read_literal("null", Json(nullptr), out);
      default:
        return read_number(out);
    }
  }

  // Doesn't look past the word: "truex" matches here, and the x is refused by whoever expects a
  // comma, a bracket or the end.
  bool read_literal(std::string_view word, Json value, Json& out) {
    if (static_cast<size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0) {
      return fail("invalid literal");
    }
    p_ += word.size();
    out = std::move(value);
    return true;
  }

  bool read_object(Json& out, int depth) {
    // Checked before going deeper, because nested containers recurse and the limit bounds the
    // stack used.
    if (depth > max_depth_) return fail("recursion limit exceeded");
    ++p_;
    out = Json::object();
    // The reference stays valid through the loop because members are parsed into a separate value
    // and out is not assigned again.
    auto& object = out.get_ref<Json::object_t&>();
    skip_space();
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      return true;
    }
    while (true) {
      skip_space();
      // Also refuses a trailing comma: after "," the loop comes back here, and "}" is not a key.
      if (p_ == end_ || *p_ != '"') return fail("expected a key");
      std::string key;
      if (!read_string(key)) return false;
      skip_space();
      if (p_ == end_ || *p_ != ':') return fail("expected ':'");
      ++p_;
      skip_space();
      Json value;
      if (!read_value(value, depth)) return false;
      // A repeated key keeps its last value, as JSON.parse does: {"a":1,"a":2} gives 2.
      object.insert_or_assign(std::move(key), std::move(value));
      skip_space();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == '}') {
        ++p_;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  bool read_array(Json& out, int depth) {
    if (depth > max_depth_) return fail("recursion limit exceeded");
    ++p_;
    out = Json::array();
    auto& array = out.get_ref<Json::array_t&>();
    skip_space();
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      return true;
    }
    while (true) {
      skip_space();
      Json value;
      // In "[1,]" the "]" after the comma reaches read_number and fails there as an invalid
      // number.
      if (!read_value(value, depth)) return false;
      array.push_back(std::move(value));
      skip_space();
      if (p_ == end_) return fail("unexpected end of input");
      if (*p_ == ',') {
        ++p_;
        continue;
      }
      if (*p_ == ']') {
        ++p_;
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }

  // Walks the JSON grammar by hand first, since from_chars alone would also take forms JSON
  // forbids, such as "1." or "inf". The conversion then runs over exactly the span found.
  bool read_number(Json& out) {
    const unsigned char* start = p_;
    bool negative = false;
    if (p_ != end_ && *p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    bool integer = true;
    if (p_ != end_ && *p_ == '.') {
      integer = false;
      ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      integer = false;
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || *p_ < '0' || *p_ > '9') return fail("invalid number");
      while (p_ != end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    }
    const char* b = reinterpret_cast<const char*>(start);
    const char* e = reinterpret_cast<const char*>(p_);
    // Integers stay exact where 64 bits can hold them: signed with a minus, unsigned without. One
    // that doesn't fit falls through to double, so 18446744073709551615 is kept exactly and
    // 18446744073709551616 becomes a rounded double.
    if (integer) {
      if (negative) {
        int64_t v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e) {
          out = Json(v);
          return true;
        }
      } else {
        uint64_t v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e) {
          out = Json(v);
          return true;
        }
      }
    }
    double d = 0;
    auto r = std::from_chars(b, e, d);
    if (r.ptr != e) return fail("invalid number");
    // Out of range: the engine never writes one; keep the reader total anyway.
    if (r.ec == std::errc::result_out_of_range) return fail("number out of range");
    out = Json(d);
    return true;
  }

  // The cursor must be at the opening quote; callers check that first. read_json_string works with
  // an offset into the whole text, so the cursor is turned into one and set again from the result.
  bool read_string(std::string& out) {
    const std::string_view text(reinterpret_cast<const char*>(begin_),
                                static_cast<size_t>(end_ - begin_));
    size_t pos = static_cast<size_t>(p_ - begin_);
    const JsonStringFault fault = read_json_string(text, pos, &out, kChannelStrings);
    p_ = begin_ + pos;
    switch (fault) {
      case JsonStringFault::kNone:
        return true;
      case JsonStringFault::kUnterminated:
        return fail("unterminated string");
      case JsonStringFault::kControlCharacter:
        return fail("control character in string");
      case JsonStringFault::kBadUtf8:
        return fail("invalid UTF-8 in string");
      case JsonStringFault::kBadEscape:
      case JsonStringFault::kLoneSurrogate:
        break;
    }
    return fail("invalid escape");
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  int max_depth_;
  std::string error_;
};

}  // namespace

// max_depth counts nested arrays and objects, the outermost being 1; with 0 only scalars are read.
Result<Json> read_json(std::string_view text, int max_depth) {
  return Reader(text, max_depth).read_document();
}

std::optional<CallEnvelope> read_envelope(std::string_view text) {
  // Exactly as JSON.stringify writes it: no white space.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
  // The size check above keeps this length from wrapping. "[]" leaves an empty view, which then
  // fails at the id.
  std::string_view inner = text.substr(1, text.size() - 2);
  Reader reader(inner, 2);
  CallEnvelope envelope;
  if (!reader.read_u64(envelope.id)) return std::nullopt;
  if (!reader.expect(',')) return std::nullopt;
  if (!reader.at('"')) return std::nullopt;
  if (!reader.read_string_value(envelope.name)) return std::nullopt;
  if (!reader.expect(',')) return std::nullopt;
  uint64_t kind = 0;
  // The range is checked before the cast, so a number above 2 never becomes a Kind.
  if (!reader.read_u64(kind) || kind > 2 || !reader.expect(',')) return std::nullopt;
  envelope.kind = static_cast<CallEnvelope::Kind>(kind);
  if (envelope.kind == CallEnvelope::Kind::kJsonWithParts) {
    if (!reader.expect('[')) return std::nullopt;
    // A comma is required before each key but the first, told by part_keys being non-empty. If the
    // input ends early, neither a comma nor a quote is found, so the loop can't run on.
    while (!reader.at(']')) {
      if (!envelope.part_keys.empty() && !reader.expect(',')) return std::nullopt;
      std::string key;
      if (!reader.at('"') || !reader.read_string_value(key)) return std::nullopt;
      envelope.part_keys.push_back(std::move(key));
    }
    if (!reader.expect(']') || !reader.expect(',')) return std::nullopt;
    // An empty key list is refused: a call of this kind must name at least one part.
    if (envelope.part_keys.empty()) return std::nullopt;
  }
  // What follows the last comma is the argument text. For a kind without a key list, an inner text
  // of 7,"save",kind,{"x":1} leaves {"x":1}.
  size_t offset =
      static_cast<size_t>(reinterpret_cast<const char*>(reader.position()) - inner.data());
  envelope.args_text = inner.substr(offset);
  return envelope;
}

// The input is UTF-8 in which each character from U+0000 to U+00FF stands for one byte. Characters
// above that, and broken sequences, are errors.
Result<std::string> bytes_from_latin1(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      unsigned char d = static_cast<unsigned char>(text[i + 1]);
      if (d < 0x80 || d > 0xBF) return Error::message("not a byte string");
      // C2 and C3 lead exactly the characters U+0080 to U+00FF; their low two bits become the top
      // two bits of the byte. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
      out.push_back(static_cast<char>(((c & 0x03) << 6) | (d & 0x3F)));
      ++i;
    } else {
      return Error::message("not a byte string");
    }
  }
  return out;
}

}  // namespace velka::platform::webview_detail
