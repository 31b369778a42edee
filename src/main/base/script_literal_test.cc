#include "src/main/base/script_literal.h"

#include <gtest/gtest.h>

namespace velka::shell {
namespace {

TEST(ScriptStringLiteralTest, Table) {
  using namespace std::string_literals;
  struct Case {
    std::string value;
    std::string want;
  } cases[] = {
      {"", R"("")"},
      {"https://panel.velka.test/app?a=1&b=2", R"("https://panel.velka.test/app?a=1&b=2")"},
      {R"(a"b)", R"("a\"b")"},
      {R"(a\b)", R"("a\\b")"},
      {"it's", R"("it's")"},
      {"\t\r\n", R"("\t\r\n")"},
      {"a\0b"s, R"("a\0b")"},
      // "\0" before a digit would be read as an octal escape.
      {"a\0"s
       "1",
       R"("a\u{0}1")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      {"fa", R"("fa")"},
      {"\u0627\u0646\u0628\u0627\u0631", "\"\u0627\u0646\u0628\u0627\u0631\""},
      {"e\u0301", R"("e\u{301}")"},     // a combining mark extends a grapheme
      {"a\u200db", R"("a\u{200d}b")"},  // zero-width joiner: format and grapheme-extending
      {"\u00a0\u2028\u2029", R"("\u{a0}\u{2028}\u{2029}")"},
      {"a b", R"("a b")"},
      {"\u00e9\U0001F600", "\"\u00e9\U0001F600\""},
      {"5\u20ac\u0627", "\"5\u20ac\u0627\""},  // code points of one, three and two bytes
      {"\xff", "\"\uFFFD\""},                  // ill-formed input reads as U+FFFD
      {"</script>", R"("</script>")"},
  };
  for (const auto& c : cases) EXPECT_EQ(script_string_literal(c.value), c.want) << c.want;
}

}  // namespace
}  // namespace velka::shell
