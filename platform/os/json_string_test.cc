/*
 * Checks the string reader against a table of literals, each read once under either rule set, and
 * then its skipping mode. The table pairs the expected results, so a row shows at once where the
 * two rule sets part.
 */
#include "platform/os/json_string.h"

#include <gtest/gtest.h>

namespace velka::platform {
namespace {

// This set repairs lone surrogates but refuses malformed raw bytes; the default set below does the
// reverse.
constexpr JsonStringRules kChannel{.replace_lone_surrogates = true, .check_utf8 = true};
constexpr JsonStringRules kRecord{};

// The expected text is compared only when the expected fault is kNone, so an empty text beside a
// fault says nothing about the output.
struct Case {
  std::string_view text;
  JsonStringFault channel;
  std::string_view channel_text;
  JsonStringFault record;
  std::string_view record_text;
};

using F = JsonStringFault;

TEST(JsonStringTest, TheTwoRuleSets) {
  // Raw literals leave the backslashes for the reader to decode; rows that need a real control or
  // non-ASCII byte use ordinary literals.
  const Case cases[] = {
      {R"("plain")", F::kNone, "plain", F::kNone, "plain"},
      {R"("a\"\\\/\b\f\n\r\t")", F::kNone, "a\"\\/\b\f\n\r\t", F::kNone, "a\"\\/\b\f\n\r\t"},
      {R"("\u00e9\uD83D\uDE00")", F::kNone, "\xC3\xA9\xF0\x9F\x98\x80", F::kNone,
       "\xC3\xA9\xF0\x9F\x98\x80"},
      {R"("\uD83Dx")", F::kNone, "\xEF\xBF\xBDx", F::kLoneSurrogate, ""},
      {R"("\uDE00")", F::kNone, "\xEF\xBF\xBD", F::kLoneSurrogate, ""},
      {R"("\uD83D\u0041")", F::kNone,
       "\xEF\xBF\xBD"
       "A",
       F::kLoneSurrogate, ""},
      {R"("\uD83D\u00")", F::kBadEscape, "", F::kBadEscape, ""},
      {R"("\x")", F::kBadEscape, "", F::kBadEscape, ""},
      {R"("\u12")", F::kBadEscape, "", F::kBadEscape, ""},
      {"\"a\x01\"", F::kControlCharacter, "", F::kControlCharacter, ""},
      {"\"\xFF\"", F::kBadUtf8, "", F::kNone, "\xFF"},
      {"\"\xC3\xA9 long enough to take the eight-byte runs\"", F::kNone,
       "\xC3\xA9 long enough to take the eight-byte runs", F::kNone,
       "\xC3\xA9 long enough to take the eight-byte runs"},
      {R"("open)", F::kUnterminated, "", F::kUnterminated, ""},
  };
  for (const Case& c : cases) {
    for (bool channel : {true, false}) {
      std::string out;
      size_t pos = 0;
      const F fault = read_json_string(c.text, pos, &out, channel ? kChannel : kRecord);
      EXPECT_EQ(fault, channel ? c.channel : c.record) << c.text << (channel ? " channel" : "");
      if (fault == F::kNone) {
        EXPECT_EQ(out, channel ? c.channel_text : c.record_text) << c.text;
        // Each text ends with its closing quote, so success must consume all of it.
        EXPECT_EQ(pos, c.text.size()) << c.text;
      }
    }
  }
}

TEST(JsonStringTest, SkippingLooksOnlyAtTheHexDigitsAndStopsAfterTheQuote) {
  const std::string_view text = R"(x "\uD83D" , "\uZZZZ")";
  size_t pos = 2;
  // Decoding this lone surrogate under kRecord would fail; the null output is what lets it pass.
  EXPECT_EQ(read_json_string(text, pos, nullptr, kRecord), F::kNone);
  EXPECT_EQ(text.substr(pos), R"( , "\uZZZZ")");
  // pos is already past the first closing quote, so the search lands on the second string's
  // opening one.
  pos = text.find('"', pos);
  EXPECT_EQ(read_json_string(text, pos, nullptr, kRecord), F::kBadEscape);
}

}  // namespace
}  // namespace velka::platform
