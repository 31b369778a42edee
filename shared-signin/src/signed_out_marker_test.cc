/*
 * Covers the sign-out marker at three levels: the text parser against a table, the rule for the
 * next value on plain numbers, and the reader and writer on real files in a temporary directory.
 * The file tests compare the raw bytes as well as the parsed value, so a change of the stored
 * format fails even when reader and writer still agree with each other. Results that depend on the
 * clock are checked against readings of now_ms(), since their exact value can't be known
 * beforehand.
 */
#include "shared-signin/src/signed_out_marker.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/os/file.h"
#include "shared-signin/src/shared_record.h"
#include "testing/signin/test_dir.h"

namespace velka::signin {
namespace {

TEST(ParseSignedOutAt, Table) {
  struct Case {
    std::string text;
    int64_t value;
  };
  // Both int64 limits parse, and one step beyond either gives 0, because the parser tests the
  // range before it multiplies. For the final 8 of 9223372036854775808 the bound is
  // (9223372036854775807 - 8) / 10 = 922337203685477579, and the 922337203685477580 read so far
  // exceeds it.
  const Case cases[] = {
      {"1700000000000\n", 1700000000000},
      {"  \t42 \r\n", 42},
      {"\xe2\x80\x83"
       "42\xe3\x80\x80",
       42},  // em space, ideographic space
      {"\xc2\x85"
       "5\xc2\xa0",
       5},  // next line, no-break space
      {"+7", 7},
      {"-7", -7},
      {"0007", 7},
      {"-0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", 0},
      {"-9223372036854775809", 0},
      {"99999999999999999999999", 0},
      {"", 0},
      {"\n", 0},
      {"+", 0},
      {"-", 0},
      {"+-1", 0},
      {"1 2", 0},
      {"0x10", 0},
      {"1.5", 0},
      {"1e3", 0},
      {"\xef\xbb\xbf"
       "5",
       0},  // a byte-order mark is not white space
      {"\xff"
       "5",
       0},
      {"\xd9\xa5", 0},  // a digit of another script
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_signed_out_at(c.text), c.value) << c.text;
  }
}

TEST(NextSignedOutAt, RisesAtLeastByOne) {
  EXPECT_EQ(next_signed_out_at(1000, 900), 1001);
  EXPECT_EQ(next_signed_out_at(500, 900), 900);
  EXPECT_EQ(next_signed_out_at(899, 900), 900);
  // With the clock standing still, old + 1 wins, so two sign-outs in the same millisecond still
  // get different values.
  EXPECT_EQ(next_signed_out_at(900, 900), 901);
  EXPECT_EQ(next_signed_out_at(0, 900), 900);
  EXPECT_EQ(next_signed_out_at(INT64_MAX, 900), 900);  // wraps
  EXPECT_EQ(next_signed_out_at(-5, -10), -4);
}

TEST(SignedOutMarkerFile, ReadWriteRoundTrip) {
  TestDir dir;
  const auto marker = dir.path() / "signed-out-at";
  EXPECT_EQ(read_signed_out_at(dir.path()), 0);  // missing

  const int64_t before = now_ms();
  write_signed_out_at(dir.path());
  const int64_t first = read_signed_out_at(dir.path());
  EXPECT_GE(first, before);
  EXPECT_LE(first, now_ms());
  EXPECT_EQ(read_file(marker), std::to_string(first) + "\n");

  // Ahead of the clock: one more.
  write_file(marker, "  99999999999999 \n");
  write_signed_out_at(dir.path());
  EXPECT_EQ(read_file(marker), "100000000000000\n");

  // Not UTF-8: reads as 0, so the writer starts from now.
  write_file(marker, "\xff\xfe");
  EXPECT_EQ(read_signed_out_at(dir.path()), 0);
  write_signed_out_at(dir.path());
  EXPECT_GE(read_signed_out_at(dir.path()), before);
}

TEST(SignedOutMarkerFile, WriterCreatesDirectoryAndIgnoresFailure) {
  TestDir dir;
  const auto nested = dir.path() / "a" / "b";
  write_signed_out_at(nested);
  // The reader gives 0 for a missing marker and for a directory that is not private, so a positive
  // value shows that the writer made both levels in an acceptable state.
  EXPECT_GT(read_signed_out_at(nested), 0);

  // The marker path is a directory: nothing can be written, and nothing fails.
  const auto blocked = dir.path() / "blocked";
  std::filesystem::create_directories(blocked / "signed-out-at");
  write_signed_out_at(blocked);
  EXPECT_EQ(read_signed_out_at(blocked), 0);
}

}  // namespace
}  // namespace velka::signin
