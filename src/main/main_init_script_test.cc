#include "src/main/main_init_script.h"

#include <gtest/gtest.h>

namespace velka::shell {
namespace {

TEST(MainInitScriptTest, StartAddressAndLanguageBeforeTheBridge) {
  EXPECT_EQ(main_init_script("https://p.test/app?a=1", std::string("fa"), "BRIDGE();"),
            "window.__VQ_PANEL_URL=\"https://p.test/app?a=1\";\n"
            "window.__VQ_BOOT_LANG=\"fa\";\n"
            "BRIDGE();");
  EXPECT_EQ(main_init_script("https://p.test/", std::nullopt, ""),
            "window.__VQ_PANEL_URL=\"https://p.test/\";\nwindow.__VQ_BOOT_LANG=\"\";\n");
}

TEST(MainInitScriptTest, QuotesAndBackslashesInTheAddressKeepTheScriptWhole) {
  EXPECT_EQ(main_init_script("https://p.test/a\"b\\c", std::nullopt, "X"),
            "window.__VQ_PANEL_URL=\"https://p.test/a\\\"b\\\\c\";\n"
            "window.__VQ_BOOT_LANG=\"\";\nX");
}

}  // namespace
}  // namespace velka::shell
