/*
 * Reads one JSON string literal from its opening quote, either decoding it into a caller's buffer
 * or only stepping over it. The entry function builds a StringReader for a single read() and
 * copies its position back. Each round of read() takes a run of plain ASCII whole, then deals with
 * the byte that ended it: the closing quote, an escape, a control character or non-ASCII text. The
 * helpers share one cursor, which moves forward except when a surrogate's supposed partner turns
 * out to be something else.
 */
#include "platform/os/json_string.h"

#include <cstdint>
#include <cstring>

#include "platform/os/text.h"

namespace velka::platform {
namespace {

// Multiplying kOnes by a byte value repeats that value in all eight bytes; kHighs picks out the
// top bits, where the tests below leave their answers.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Whether any byte of `w` is below 0x20, is '"' or '\\', or has its high bit set: the bytes a
// plain run stops at. Long strings (update chunks) are copied eight bytes at a time.
inline bool word_needs_care(uint64_t w) {
  // 0x1F - 0x20 wraps to 0xFF, which sets the top bit. A borrow may also flag the next higher
  // byte, but only above a byte that truly matched, so the answer for the whole word stays right.
  uint64_t below_space = (w - kOnes * 0x20) & ~w;
  // The XOR turns a quote into a zero byte, and 0 - 1 sets its top bit.
  uint64_t x = w ^ (kOnes * '"');
  uint64_t quote = (x - kOnes) & ~x;
  uint64_t y = w ^ (kOnes * '\\');
  uint64_t backslash = (y - kOnes) & ~y;
  // The `& ~` masks above drop bytes of 0x80 and up, so these need their own test.
  return ((below_space | quote | backslash) & kHighs) != 0 || (w & kHighs) != 0;
}

// Length of the well-formed UTF-8 sequence at p (first byte >= 0x80), or 0.
size_t utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
  unsigned char b = p[0];
  size_t len;
  // Bounds for the second byte alone. They are narrowed to refuse overlong forms (E0 9F BF would
  // be U+07FF, which fits in two bytes), surrogates (ED A0 and up) and values above U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  // Must come before p[1] is read, as the text may end inside the sequence.
  if (static_cast<size_t>(end - p) < len) return 0;
  if (p[1] < lo || p[1] > hi) return 0;
  for (size_t i = 2; i < len; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return 0;
  }
  return len;
}

bool is_high_surrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool is_low_surrogate(uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Serves one read. It points into the caller's text and refers to the caller's rules, so both must
// outlive it. A null out_ means skipping.
class StringReader {
 public:
  StringReader(std::string_view text, size_t pos, std::string* out, const JsonStringRules& rules)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(begin_ + pos),
        end_(begin_ + text.size()),
        out_(out),
        rules_(rules) {}

  size_t pos() const { return static_cast<size_t>(p_ - begin_); }

  // The opening quote is passed over unchecked, so the start position must lie inside the text. On
  // a fault, out_ keeps what was decoded before it.
  JsonStringFault read() {
    ++p_;  // the opening quote
    if (out_) out_->clear();
    for (;;) {
      const unsigned char* run = p_;
      while (end_ - p_ >= 8) {
        uint64_t w;
        // memcpy, because p_ may be unaligned. Byte order is irrelevant, since only a yes or no
        // for the word is used.
        std::memcpy(&w, p_, 8);
        // p_ stays at the start of the word; the byte loop below finds the exact stop and also
        // covers a tail shorter than eight bytes.
        if (word_needs_care(w)) break;
        p_ += 8;
      }
      while (p_ != end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
      if (out_) out_->append(reinterpret_cast<const char*>(run), static_cast<size_t>(p_ - run));
      if (p_ == end_) return JsonStringFault::kUnterminated;
      const unsigned char c = *p_;
      if (c == '"') {
        ++p_;
        return JsonStringFault::kNone;
      }
      if (c == '\\') {
        if (auto fault = read_escape(); fault != JsonStringFault::kNone) return fault;
        continue;
      }
      if (c < 0x20) return JsonStringFault::kControlCharacter;
      // Without the UTF-8 check, each byte from 0x80 up is copied singly and unjudged.
      size_t len = 1;
      if (rules_.check_utf8) {
        len = utf8_sequence_length(p_, end_);
        if (len == 0) return JsonStringFault::kBadUtf8;
      }
      if (out_) out_->append(reinterpret_cast<const char*>(p_), len);
      p_ += len;
    }
  }

 private:
  // Moves p_ and sets `out` only when all four digits are good.
  bool read_hex4(uint32_t& out) {
    if (end_ - p_ < 4) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const unsigned char c = p_[i];
      v <<= 4;
      if (c >= '0' && c <= '9') {
        v |= c - '0';
      } else if (c >= 'a' && c <= 'f') {
        v |= c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        v |= c - 'A' + 10;
      } else {
        return false;
      }
    }
    p_ += 4;
    out = v;
    return true;
  }

  void put(char c) {
    if (out_) out_->push_back(c);
  }

  JsonStringFault read_escape() {
    ++p_;  // the backslash
    // Text ending right after a backslash counts as a bad escape, not as unterminated.
    if (p_ == end_) return JsonStringFault::kBadEscape;
    switch (*p_++) {
      case '"':
        put('"');
        return JsonStringFault::kNone;
      case '\\':
        put('\\');
        return JsonStringFault::kNone;
      case '/':
        put('/');
        return JsonStringFault::kNone;
      case 'b':
        put('\b');
        return JsonStringFault::kNone;
      case 'f':
        put('\f');
        return JsonStringFault::kNone;
      case 'n':
        put('\n');
        return JsonStringFault::kNone;
      case 'r':
        put('\r');
        return JsonStringFault::kNone;
      case 't':
        put('\t');
        return JsonStringFault::kNone;
      case 'u':
        return read_unicode_escape();
      default:
        return JsonStringFault::kBadEscape;
    }
  }

  JsonStringFault read_unicode_escape() {
    uint32_t unit = 0;
    if (!read_hex4(unit)) return JsonStringFault::kBadEscape;
    // When skipping, a second half is simply read as another escape by the next round.
    if (!out_) return JsonStringFault::kNone;
    if (is_high_surrogate(unit)) {
      if (end_ - p_ >= 2 && p_[0] == '\\' && p_[1] == 'u') {
        const unsigned char* save = p_;
        p_ += 2;
        uint32_t low = 0;
        // A malformed second escape fails the string under either surrogate rule, before the first
        // half is judged.
        if (!read_hex4(low)) return JsonStringFault::kBadEscape;
        if (is_low_surrogate(low)) {
          append_utf8(*out_, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          return JsonStringFault::kNone;
        }
        p_ = save;
      }
      return lone_surrogate();
    }
    if (is_low_surrogate(unit)) return lone_surrogate();
    append_utf8(*out_, unit);
    return JsonStringFault::kNone;
  }

  // Reached only with out_ set, since skipping returns before surrogates are looked at.
  JsonStringFault lone_surrogate() {
    if (!rules_.replace_lone_surrogates) return JsonStringFault::kLoneSurrogate;
    append_utf8(*out_, 0xFFFD);
    return JsonStringFault::kNone;
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::string* out_;
  const JsonStringRules& rules_;
};

}  // namespace

JsonStringFault read_json_string(std::string_view text, size_t& pos, std::string* out,
                                 const JsonStringRules& rules) {
  StringReader reader(text, pos, out, rules);
  const JsonStringFault fault = reader.read();
  // Written on failure too, where it tells how far the reader got; for an unterminated string that
  // is the end of the text.
  pos = reader.pos();
  return fault;
}

}  // namespace velka::platform
