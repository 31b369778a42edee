#include "src/main/offline/offline_page.h"

#include <gtest/gtest.h>

#include <string>

#include "scripts/offline_page.h"
#include "src/main/base/script_literal.h"

namespace velka::offline {
namespace {

platform::LoadFailure failure(int code, bool cancelled = false) {
  platform::LoadFailure f;
  f.url = "https://panel.velka.test/app/inventory";
  f.code = code;
  f.cancelled = cancelled;
  return f;
}

TEST(OfflinePage, WhichFailuresShowIt) {
  // Name not resolved (0), connection refused (39), reset (44), timed out (24), a certificate
  // refused (2), and the engine's own network errors (300, 399).
  for (int code : {0, 2, 24, 39, 44, 300, 399, -1}) EXPECT_TRUE(shows_offline_page(failure(code)));
  // Replaced by another load; ended by the engine's policy, with the page before still shown.
  EXPECT_FALSE(shows_offline_page(failure(302, true)));
  EXPECT_FALSE(shows_offline_page(failure(14, true)));
  for (int code : {100, 101, 102, 103}) EXPECT_FALSE(shows_offline_page(failure(code)));
}

TEST(OfflinePage, StatusLine) {
  EXPECT_EQ(offline_status_line(39), "کدِ خطا · error 39");
  EXPECT_EQ(offline_status_line(0), "کدِ خطا · error 0");
  EXPECT_EQ(offline_status_line(-2147483647 - 1), "کدِ خطا · error -2147483648");
}

TEST(OfflinePage, HtmlTextEscaping) {
  EXPECT_EQ(escape_html_text(R"(a&b<c>d"e'f)"), "a&amp;b&lt;c&gt;d&quot;e'f");
  EXPECT_EQ(escape_html_text("&amp;"), "&amp;amp;");
  EXPECT_EQ(escape_html_text("انبارداری"), "انبارداری");
}

// The retry target in the page's script element: exactly the start address, and nothing in it
// can end the string or the element.
TEST(OfflinePage, RetryLiteral) {
  const struct {
    std::string value;
    std::string literal;
  } cases[] = {
      {"https://panel.velka.test/app/inventory?standalone=1&sv=1.0.0.14",
       R"("https://panel.velka.test/app/inventory?standalone=1&sv=1.0.0.14")"},
      {"", R"("")"},
      {R"(a"b\c)", R"("a\"b\\c")"},
      {"</script><!--", R"("\u{3c}/script>\u{3c}!--")"},
      {"l\nc\rt\t", R"("l\nc\rt\t")"},
      {std::string("nul\0x", 5), R"("nul\0x")"},
      {"\x1b\x7f\u0085", R"("\u{1b}\u{7f}\u{85}")"},
      {"\u2028\u2029", R"("\u{2028}\u{2029}")"},
      {"'ok' ولکا 😀", R"("'ok' ولکا 😀")"},
      {"5\u20ac", "\"5\u20ac\""},  // a three-byte character stands as itself
      {"bad\xff", "\"bad\uFFFD\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::script_string_literal(c.value, shell::LiteralPlace::kHtmlScriptElement),
              c.literal)
        << c.value;
  }
}

TEST(OfflinePage, FilledTemplate) {
  const std::string html = offline_page_html("Inventory <{{STATUS}}>", 39,
                                             "https://panel.velka.test/app/inventory?a=1&b=2");
  EXPECT_NE(html.find("<title>Inventory &lt;{{STATUS}}&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Inventory &lt;{{STATUS}}&gt;</h1>"), std::string::npos);
  EXPECT_NE(html.find("<small>کدِ خطا · error 39</small>"), std::string::npos);
  EXPECT_NE(html.find(R"(var target = "https://panel.velka.test/app/inventory?a=1&b=2";)"),
            std::string::npos);
  EXPECT_EQ(html.find(scripts::kOfflineTitleToken), std::string::npos);
  EXPECT_EQ(html.find(scripts::kOfflineRetryToken), std::string::npos);
}

}  // namespace
}  // namespace velka::offline
