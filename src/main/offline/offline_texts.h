// The fixed texts of the offline page that the shell fills in (the page's own words are in its
// template, scripts/offline_page.html).
#pragma once

#include <string_view>

namespace velka::offline {

// Followed by the engine's error number in decimal.
inline constexpr std::string_view kOfflineStatusPrefix = "کدِ خطا · error ";

}  // namespace velka::offline
