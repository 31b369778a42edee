/*
 * Checks the channel's JSON reading with literal texts: what is accepted, what comes out and what
 * is refused. A call is read in two steps: read_envelope decodes the head and hands back the
 * arguments as raw text, and read_json turns such text into values. Json::parse serves as the
 * reference for escapes, while surrogates, depth and call heads have their expected results
 * written out here. Byte payloads take one more step, bytes_from_latin1, tested last.
 */
#include "platform/webview/channel_json.h"

#include <gtest/gtest.h>

#include <string>

namespace velka::platform::webview_detail {
namespace {

TEST(ReadJson, ValuesKeepTheirJsonKinds) {
  auto value = read_json(R"({"a":1,"b":-2,"c":2.5,"d":"x","e":[true,false,null],"f":{}})");
  ASSERT_TRUE(value.ok()) << value.error().text;
  // The unsigned kind matters to callers: command_arg_optional_u64 accepts a value only when
  // is_number_unsigned holds.
  EXPECT_TRUE((*value)["a"].is_number_unsigned());
  EXPECT_TRUE((*value)["b"].is_number_integer());
  // is_number_integer is also true for unsigned values, so this line is what shows that -2 is kept
  // as signed.
  EXPECT_FALSE((*value)["b"].is_number_unsigned());
  EXPECT_TRUE((*value)["c"].is_number_float());
  EXPECT_EQ((*value)["d"], "x");
  EXPECT_EQ((*value)["e"], Json::parse("[true,false,null]"));
  EXPECT_TRUE((*value)["f"].is_object());
  // Larger than any 64-bit integer: a floating-point number, as the engine means it.
  auto big = read_json("18446744073709551616");
  // The text is 2^64, one above the largest uint64_t, so it is the first integer that no longer
  // fits.
  ASSERT_TRUE(big.ok());
  EXPECT_TRUE(big->is_number_float());
}

// The raw UTF-8 text holds sequences of two, three and four bytes, and the last text breaks off a
// plain run with an escaped quote, so run copying is compared as well as each escape.
TEST(ReadJson, AgreesWithTheReferenceReaderOnEscapes) {
  const char* texts[] = {
      R"("plain")",
      R"("tab\tquote\"slash\/back\\nl\ncr\rbs\bff\f")",
      R"("\u0000\u001f\u00e9\u20ac")",
      R"("\ud83d\ude00 smile")",
      "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"",
      R"(["a long run of ascii text that crosses many eight byte words", "x\"y"])",
  };
  for (const char* text : texts) {
    auto ours = read_json(text);
    ASSERT_TRUE(ours.ok()) << text << ": " << ours.error().text;
    EXPECT_EQ(*ours, Json::parse(text)) << text;
  }
}

TEST(ReadJson, LoneSurrogatesBecomeReplacementCharacters) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {R"("a\ud800b")",
       "a\xef\xbf\xbd"
       "b"},
      {R"("\udc00")", "\xef\xbf\xbd"},
      {R"("\ud800\ud800\udc00")", "\xef\xbf\xbd\xf0\x90\x80\x80"},
      {R"("\ud800\u0041")",
       "\xef\xbf\xbd"
       "A"},
      {R"("end\ud800")", "end\xef\xbf\xbd"},
  };
  for (const auto& c : cases) {
    auto value = read_json(c.text);
    ASSERT_TRUE(value.ok()) << c.text;
    EXPECT_EQ(value->get<std::string>(), c.expected) << c.text;
  }
}

TEST(ReadJson, RefusesWhatIsNotJson) {
  const char* texts[] = {
      "",
      "{",
      "[1,]",
      "{\"a\"}",
      "\"open",
      "01",
      "1.",
      "-",
      "1e",
      "tru",
      "nul",
      "[1] 2",
      "\"\x01\"",
      "\"\\x\"",
      "\"\\u12\"",
      "{1:2}",
      "\"\xff\"",
      "\"\xc0\x80\"",
      "\"\xed\xa0\x80\"",
      "NaN",
      "Infinity",
      "'a'",
  };
  for (const char* text : texts) {
    EXPECT_FALSE(read_json(text).ok()) << text;
  }
}

TEST(ReadJson, NestingIsBounded) {
  // The outermost bracket counts as level one, so exactly 128 open brackets pass and 129 fail.
  std::string ok(kMaxArgsDepth, '[');
  ok += std::string(kMaxArgsDepth, ']');
  EXPECT_TRUE(read_json(ok).ok());
  std::string deep(kMaxArgsDepth + 1, '[');
  deep += std::string(kMaxArgsDepth + 1, ']');
  auto refused = read_json(deep);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "recursion limit exceeded");
  // A million levels: refused early, without touching the stack.
  std::string huge(1'000'000, '{');
  EXPECT_FALSE(read_json(huge).ok());
}

TEST(ReadJson, LargeStringsComeThroughWhole) {
  std::string payload(1 << 20, 'A');
  // Every 77th byte varies, because a payload of one repeated letter would still compare equal if
  // runs were copied to the wrong place.
  for (size_t i = 0; i < payload.size(); i += 77) payload[i] = static_cast<char>('a' + i % 26);
  auto value = read_json("{\"data\":\"" + payload + "\"}");
  ASSERT_TRUE(value.ok());
  EXPECT_EQ((*value)["data"].get_ref<const std::string&>(), payload);
}

TEST(ReadEnvelope, ReadsTheHeadAndLeavesTheArguments) {
  auto envelope = read_envelope(R"([17,"tts_speak",0,{"text":"hi"}])");
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->id, 17u);
  EXPECT_EQ(envelope->name, "tts_speak");
  EXPECT_EQ(envelope->kind, CallEnvelope::Kind::kJson);
  EXPECT_EQ(envelope->args_text, R"({"text":"hi"})");

  // The escapes in args_text stay undecoded here, whereas the name and the part keys below come
  // out decoded.
  auto bytes = read_envelope(R"([2,"plugin:event|listen",1,"\u0000\u00ff"])");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->kind, CallEnvelope::Kind::kBytes);
  EXPECT_EQ(bytes->name, "plugin:event|listen");
  EXPECT_EQ(bytes->args_text, R"("\u0000\u00ff")");

  auto parts = read_envelope(R"([4,"velka_update_chunk",2,["data","b\"c"],{"x":1}])");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->kind, CallEnvelope::Kind::kJsonWithParts);
  EXPECT_EQ(parts->part_keys, (std::vector<std::string>{"data", "b\"c"}));
  EXPECT_EQ(parts->args_text, R"({"x":1})");

  auto escaped = read_envelope(R"([3,"a\"b\u00e9",0,null])");
  ASSERT_TRUE(escaped);
  EXPECT_EQ(escaped->name, "a\"b\xc3\xa9");
  EXPECT_EQ(escaped->args_text, "null");
}

// An id must be unsigned, a kind must be 0, 1 or 2, and kind 2 needs a non-empty array of string
// keys before the arguments.
TEST(ReadEnvelope, RefusesForgedShapes) {
  const char* texts[] = {
      "",
      "[]",
      "[1]",
      "[1,\"a\"]",
      "[1,\"a\",0]",
      "[-1,\"a\",0,{}]",
      "[1,2,0,{}]",
      "[1,\"a\",2,{}]",
      "{\"id\":1}",
      "[1,\"a\",0,{}",
      "1,\"a\",0,{}]",
      "[x,\"a\",0,{}]",
      "[1,\"a,0,{}]",
      "[1,\"a\",3,{}]",
      "[1,\"a\",2,[],{}]",
      "[1,\"a\",2,[1],{}]",
      "[1,\"a\",2,[\"k\"{}]",
      "[1,\"a\",2,[\"k\",],{}]",
      "[1,\"a\",2,{}]",
  };
  for (const char* text : texts) EXPECT_FALSE(read_envelope(text)) << text;
}

TEST(BytesFromLatin1, EachCodePointIsOneByte) {
  // The explicit length keeps the NUL, which would otherwise end the literal. C2 80 and C3 BF are
  // U+0080 and U+00FF, so six bytes of UTF-8 shrink to four.
  auto bytes = bytes_from_latin1(std::string("a\0", 2) + "\xc2\x80\xc3\xbf");
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, std::string("a\0\x80\xff", 4));
  EXPECT_FALSE(bytes_from_latin1("\xc4\x80").ok());  // U+0100
  EXPECT_FALSE(bytes_from_latin1("\xe2\x82\xac").ok());
  EXPECT_FALSE(bytes_from_latin1("\xc3").ok());
}

}  // namespace
}  // namespace velka::platform::webview_detail
