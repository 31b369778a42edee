// The fixed address of the inventory panel on the platform origin.
#pragma once

#include <string_view>

#ifndef VELKA_PLATFORM_HOST
#error "VELKA_PLATFORM_HOST must be defined by the build"
#endif

namespace velka::shell {

inline constexpr std::string_view PANEL_URL =
    "https://" VELKA_PLATFORM_HOST "/app/inventory?standalone=1&sv=1.0.0.14";

}  // namespace velka::shell
