// One diagnostic line of the shared sign-in on standard error.
#pragma once

#include <string_view>

namespace velka::signin {

// "[velka-signin] " and `message`. Never pass a token, ticket or address holding one.
void log_signin(std::string_view message);

}  // namespace velka::signin
