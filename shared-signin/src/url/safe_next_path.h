// The path at which the platform page continues after the ticket hand-off, taken from the start
// address. Only a path on the platform origin comes out: never empty, always beginning with one
// slash, so it cannot name another host.
#pragma once

#include <string>
#include <string_view>

namespace velka::signin {

// `address` is UTF-8 text.
std::string safe_next_path(std::string_view address);

}  // namespace velka::signin
