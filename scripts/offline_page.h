// The offline page shown in the main window when its remote page cannot be loaded: an HTML
// template (UTF-8) holding the tokens below, each to be replaced by an already escaped value.
#pragma once

#include <string_view>

namespace velka::scripts {

extern const std::string_view OFFLINE_PAGE;

// HTML text, used twice (the document title and the heading).
inline constexpr std::string_view kOfflineTitleToken = "{{TITLE}}";
// HTML text.
inline constexpr std::string_view kOfflineStatusToken = "{{STATUS}}";
// A complete script string literal, quotes included, that is safe inside a script element.
inline constexpr std::string_view kOfflineRetryToken = "{{RETRY}}";

}  // namespace velka::scripts
