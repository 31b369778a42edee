// The default icon of every window: 16 x 16 pixels, 8-bit RGBA, rows from the top.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace velka::config {

constexpr size_t kWindowIconSize = 16;
using WindowIconPixels = std::array<uint8_t, kWindowIconSize * kWindowIconSize * 4>;

const WindowIconPixels& window_icon();

}  // namespace velka::config
