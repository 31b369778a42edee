/*
 * Checks the JSON wrappers for key order, strict parsing, repair of bad UTF-8 on output and member
 * lookup.
 */
#include "platform/os/json.h"

#include <gtest/gtest.h>

namespace velka::platform {
namespace {

TEST(Json, BuiltObjectsAreCompactWithSortedKeys) {
  Json value = json_object();
  // Inserted out of alphabetical order, so that the sorted output proves something.
  value["total"] = 3;
  value["received"] = 1;
  value["percent"] = 33;
  EXPECT_EQ(json_write(value), R"({"percent":33,"received":1,"total":3})");

  OrderedJson record;
  record["v"] = 1;
  record["user_id"] = "u";
  EXPECT_EQ(json_write(record), R"({"v":1,"user_id":"u"})");
}

TEST(Json, ParseAcceptsOneValueOnly) {
  EXPECT_TRUE(json_parse(" {\"a\": [1, 2]} \n").ok());
  // Besides broken syntax, this covers trailing values, invalid UTF-8 and a byte-order mark
  // before, between and after the permitted text.
  for (const char* bad : {"", "{", "{} {}", "[1,]", "nul", "\"\xFF\"", "\xEF\xBB\xBF{}",
                          "\xEF\xBB\xBF 1", " \xEF\xBB\xBF{}", "{}\xEF\xBB\xBF"}) {
    EXPECT_FALSE(json_parse(bad).ok()) << bad;
  }
}

TEST(Json, WriteReplacesInvalidUtf8InsteadOfFailing) {
  // The single byte 0xFF becomes the three bytes of U+FFFD.
  EXPECT_EQ(json_write(Json("a\xFF")), "\"a\xEF\xBF\xBD\"");
}

TEST(Json, GetMemberOfObjectsOnly) {
  auto value = json_parse(R"({"a":1})");
  ASSERT_TRUE(value.ok());
  // Stops the test before the next line would dereference a null pointer.
  ASSERT_NE(json_get(*value, "a"), nullptr);
  EXPECT_EQ(*json_get(*value, "a"), 1);
  EXPECT_EQ(json_get(*value, "b"), nullptr);
  EXPECT_EQ(json_get(Json::array({1}), "a"), nullptr);
}

}  // namespace
}  // namespace velka::platform
