// Every fixed text that the application context gives to page code.
#pragma once

#include <string>
#include <string_view>

namespace velka::config {

// "{}" stands for the command name.
inline constexpr std::string_view kCommandNotAllowedByAcl = "Command {} not allowed by ACL";

inline std::string command_not_allowed_text(std::string_view command) {
  std::string text(kCommandNotAllowedByAcl);
  text.replace(text.find("{}"), 2, command);
  return text;
}

}  // namespace velka::config
