#include "config/window_icon.h"

namespace velka::config {
namespace {

// A blue tile with rounded corners and a white "V", drawn at compile time.
constexpr WindowIconPixels draw_icon() {
  WindowIconPixels pixels{};
  constexpr int n = static_cast<int>(kWindowIconSize);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      uint8_t* p = &pixels[static_cast<size_t>((y * n + x) * 4)];
      const int dx = x < 2 ? 2 - x : (x > n - 3 ? x - (n - 3) : 0);
      const int dy = y < 2 ? 2 - y : (y > n - 3 ? y - (n - 3) : 0);
      if (dx * dx + dy * dy > 4) continue;  // outside the rounded corner: transparent
      // The two strokes of the V meet at the bottom centre, between rows 3 and 12.
      const bool in_v = y >= 3 && y <= 12 &&
                        ((x >= 3 + (y - 3) / 2 && x <= 4 + (y - 3) / 2) ||
                         (x >= 11 - (y - 3) / 2 && x <= 12 - (y - 3) / 2));
      if (in_v) {
        p[0] = 0xFF, p[1] = 0xFF, p[2] = 0xFF;
      } else {
        p[0] = 0x2F, p[1] = 0x6F, p[2] = 0xEB;
      }
      p[3] = 0xFF;
    }
  }
  return pixels;
}

constexpr WindowIconPixels kPixels = draw_icon();

}  // namespace

const WindowIconPixels& window_icon() {
  return kPixels;
}

}  // namespace velka::config
