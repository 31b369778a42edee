#include "src/main/window_commands/window_commands.h"

#include <gtest/gtest.h>

namespace velka::shell {
namespace {

TEST(WindowCommands, LabelCleaning) {
  struct Case {
    std::optional<std::string> in;
    std::string out;
  } cases[] = {
      {std::nullopt, "velka-game"},
      {"", "velka-game"},
      {"game#1 \xF0\x9F\x98\x80", "game1"},
      {"####", "velka-game"},
      {std::string(60, 'a'), std::string(48, 'a')},
      {"velka-battle-7", "velka-battle-7"},
      {"private_X", "private_X"},
      {"main", "main"},
      // Letters of other scripts are not ASCII letters; a label can never smuggle them in.
      {"\xD9\x85"
       "ain",
       "ain"},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_window_label(c.in), c.out) << c.in.value_or("<none>");
}

TEST(WindowCommands, SizeClamps) {
  struct Case {
    std::optional<double> w, h;
    const SizeLimits* limits;
    double out_w, out_h;
  } cases[] = {
      {std::nullopt, std::nullopt, &kWindowCtlSize, 1280, 800},
      {100, 100000, &kWindowCtlSize, 320, 4320},
      {500.5, 600, &kWindowCtlSize, 500.5, 600},
      {99999, -1, &kWindowCtlSize, 7680, 240},
      {0, -5, &kOpenWindowSize, 480, 360},
      {std::nullopt, std::nullopt, &kOpenWindowSize, 1280, 800},
      {479.9, 4320.5, &kOpenWindowSize, 480, 4320},
  };
  for (const auto& c : cases) {
    const auto size = clamp_window_size(c.w, c.h, *c.limits);
    EXPECT_EQ(size.width, c.out_w);
    EXPECT_EQ(size.height, c.out_h);
  }
}

}  // namespace
}  // namespace velka::shell
