/*
 * Checks the record reader with tables of accepted and refused texts, then the record checks that
 * follow it. The first tests call parse_record_json and look at form alone, so values that no
 * valid record may hold, such as version 255 or an empty token, still pass there. The later ones
 * go through shared_record_from_text, where the same text must also meet the bounds on version,
 * user id and token. The last test closes the circle by reading back text that to_json() wrote.
 */
#include "shared-signin/src/record_json.h"

#include <gtest/gtest.h>

#include <string>

#include "shared-signin/src/record_store.h"

namespace velka::signin {
namespace {

// Sixteen characters, the shortest token the record checks accept, so the same text serves both
// groups of tests.
constexpr const char* kTok = "abcdefghijklmnop";

// Texts that must read as a record, with the fields they give.
TEST(ParseRecordJson, AcceptedForms) {
  struct Case {
    std::string text;
    uint64_t v;
    std::string user_id;
    std::string token;
    int64_t updated_at;
  };
  const Case cases[] = {
      {R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":5})", 1, "u", kTok,
       5},
      {" \t\r\n{ \"updated_at\" : -7 , "
       "\"refresh_token\":\"abcdefghijklmnop\",\"user_id\":\"u\",\"v\":1}\n ",
       1, "u", kTok, -7},
      {R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop"})", 1, "u", kTok, 0},
      {R"({"x":{"a":[1,{"b":null}],"c":"}"},"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","y":[],"z":{}})",
       1, "u", kTok, 0},
      {R"({"x":1,"x":2,"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop"})", 1, "u", kTok, 0},
      {R"({"V":7,"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","e":1.5e+300,"n":-0.0})", 1,
       "u", kTok, 0},
      {R"({"\u0076":1,"user\u005fid":"\u0075","refresh_token":"abcdefghijklmno\/"})", 1, "u",
       "abcdefghijklmno/", 0},
      {R"([1,"u","abcdefghijklmnop"])", 1, "u", kTok, 0},
      {R"([ 1 , "u" , "abcdefghijklmnop" , 9223372036854775807 ])", 1, "u", kTok, INT64_MAX},
      {R"([1,"u","abcdefghijklmnop",-9223372036854775808])", 1, "u", kTok, INT64_MIN},
      {R"({"v":255,"user_id":"","refresh_token":""})", 255, "", "", 0},
      {R"({"v":0,"user_id":"\ud83d\ude00","refresh_token":"a\"b"})", 0, "\xf0\x9f\x98\x80", "a\"b",
       0},
      {R"({"skip":"lone \udc00 surrogate is only skipped","v":1,"user_id":"u","refresh_token":"abcdefghijklmnop"})",
       1, "u", kTok, 0},
      {R"({"skip":{"\ud800":1},"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop"})", 1, "u",
       kTok, 0},
  };
  for (const Case& c : cases) {
    auto fields = parse_record_json(c.text);
    // ASSERT rather than EXPECT, because the lines below dereference the result.
    ASSERT_TRUE(fields) << c.text;
    EXPECT_EQ(fields->v, c.v) << c.text;
    EXPECT_EQ(fields->user_id, c.user_id) << c.text;
    EXPECT_EQ(fields->refresh_token, c.token) << c.text;
    EXPECT_EQ(fields->updated_at, c.updated_at) << c.text;
  }
}

TEST(ParseRecordJson, RejectedTexts) {
  // Valid members without their braces. Each case built on it adds or leaves out one thing, so
  // that change alone must cause the refusal.
  const std::string base = R"("v":1,"user_id":"u","refresh_token":"abcdefghijklmnop")";
  // The two long times lie one past either end of int64_t. The byte order mark is valid UTF-8 and
  // gets through the encoding check, but it is neither white space nor an opening bracket; the
  // form feed is refused for the same reason.
  const std::string cases[] = {
      "",
      "   ",
      "null",
      "true",
      "1",
      R"("text")",
      "{}",
      "[]",
      "{" + base + ",}",
      "{" + base + "} {}",
      "{" + base + "}x",
      "{" + base + "}[]",
      "{" + base + ",\"v\":1}",
      "{" + base + ",\"user_id\":\"u\"}",
      "{" + base + ",\"updated_at\":1,\"updated_at\":1}",
      R"({"user_id":"u","refresh_token":"abcdefghijklmnop"})",
      R"({"v":1,"refresh_token":"abcdefghijklmnop"})",
      R"({"v":1,"user_id":"u"})",
      "{" + base + ",\"updated_at\":null}",
      "{" + base + ",\"updated_at\":1.0}",
      "{" + base + ",\"updated_at\":1e3}",
      "{" + base + ",\"updated_at\":9223372036854775808}",
      "{" + base + ",\"updated_at\":-9223372036854775809}",
      "{" + base + ",\"updated_at\":\"5\"}",
      "{" + base + ",\"updated_at\":01}",
      R"({"v":1.0,"user_id":"u","refresh_token":"abcdefghijklmnop"})",
      R"({"v":256,"user_id":"u","refresh_token":"abcdefghijklmnop"})",
      R"({"v":-1,"user_id":"u","refresh_token":"abcdefghijklmnop"})",
      R"({"v":1e0,"user_id":"u","refresh_token":"abcdefghijklmnop"})",
      R"({"v":"1","user_id":"u","refresh_token":"abcdefghijklmnop"})",
      R"({"v":true,"user_id":"u","refresh_token":"abcdefghijklmnop"})",
      R"({"v":1,"user_id":5,"refresh_token":"abcdefghijklmnop"})",
      R"({"v":1,"user_id":null,"refresh_token":"abcdefghijklmnop"})",
      R"({"v":1,"user_id":"u","refresh_token":["abcdefghijklmnop"]})",
      R"({"v":1,"user_id":"\ud800","refresh_token":"abcdefghijklmnop"})",
      R"({"v":1,"user_id":"\udc00x","refresh_token":"abcdefghijklmnop"})",
      R"({"v":1,"user_id":"\x","refresh_token":"abcdefghijklmnop"})",
      R"({"v":1,"user_id":"\u00g0","refresh_token":"abcdefghijklmnop"})",
      "{\"v\":1,\"user_id\":\"a\tb\",\"refresh_token\":\"abcdefghijklmnop\"}",
      "{\"v\":1,\"user_id\":\"\xff\",\"refresh_token\":\"abcdefghijklmnop\"}",
      "{" + base + ",\"x\":[1,]}",
      "{" + base + ",\"x\":{\"a\"}}",
      "{" + base + ",\"x\":tru}",
      "{" + base + ",\"x\":-}",
      "{" + base + ",\"x\":1.}",
      "{" + base + ",\"x\":.5}",
      "{" + base + ",\"x\":+1}",
      "{" + base + ",\"x\":[[[]]}",
      "{" + base + ",x:1}",
      "{" + base + ",\"x\" 1}",
      "{" + base,
      "\xef\xbb\xbf{" + base + "}",
      "\f{" + base + "}",
      R"([1,"u"])",
      R"([1,"u","abcdefghijklmnop",1,2])",
      R"([1,"u","abcdefghijklmnop",])",
      R"([1,"u","abcdefghijklmnop",null])",
      R"(["1","u","abcdefghijklmnop"])",
      R"([[1],"u","abcdefghijklmnop"])",
  };
  for (const std::string& text : cases) {
    // The text is printed on failure, since a loop over a table does not tell which case broke.
    EXPECT_FALSE(parse_record_json(text)) << text;
  }
}

TEST(ParseRecordJson, DeepNestingInSkippedMember) {
  // Deep enough that a reader using one call per level would risk running out of stack.
  const std::string deep(100000, '[');
  const std::string closed = deep + std::string(100000, ']');
  const std::string tail = R"(,"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop"})";
  EXPECT_TRUE(parse_record_json("{\"x\":" + closed + tail));
  // Here the brackets stay open, so the comma that begins the tail stands where a value is due and
  // the parse fails there.
  EXPECT_FALSE(parse_record_json("{\"x\":" + deep + tail));
}

// The record checks after parsing: what load_shared_record gives for stored text.
TEST(SharedRecordFromText, ChecksAfterParsing) {
  EXPECT_TRUE(shared_record_from_text(R"([1,"u","abcdefghijklmnop"])"));
  // Versions 2 and 0 are in the parser's range 0 to 255 and are refused only by the check against
  // kRecordVersion.
  EXPECT_FALSE(shared_record_from_text(R"([2,"u","abcdefghijklmnop"])"));
  EXPECT_FALSE(shared_record_from_text(R"([0,"u","abcdefghijklmnop"])"));
  EXPECT_FALSE(shared_record_from_text(R"([1,"u.x","abcdefghijklmnop"])"));
  // Fifteen characters, one short of the minimum; the next token has the full sixteen but holds a
  // '%'.
  EXPECT_FALSE(shared_record_from_text(R"([1,"u","abcdefghijklmno"])"));
  EXPECT_FALSE(shared_record_from_text(R"([1,"u","abcdefghijklmno%"])"));
  auto record = shared_record_from_text(
      R"({"updated_at":3,"refresh_token":"abcdefghijklmnop","user_id":"u","v":1})");
  ASSERT_TRUE(record);
  // The stored members came in reverse order; writing puts them back in the fixed one.
  EXPECT_EQ(record->to_json(),
            R"({"v":1,"user_id":"u","refresh_token":"abcdefghijklmnop","updated_at":3})");
}

TEST(SharedRecordFromText, WrittenTextReadsBack) {
  // Both texts have their greatest permitted length, so this is the longest user id and token a
  // record can carry.
  auto record = SharedRecord::create(std::string(64, 'U'), std::string(4096, '~'));
  ASSERT_TRUE(record);
  auto back = shared_record_from_text(record->to_json());
  ASSERT_TRUE(back);
  // Comparing the written texts covers all the fields at once, including the time taken from the
  // clock.
  EXPECT_EQ(back->to_json(), record->to_json());
}

}  // namespace
}  // namespace velka::signin
