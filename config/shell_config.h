// The application configuration of the shell: compiled in, never read from a file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velka::config {

struct ShellConfig {
  std::optional<std::string> product_name;
  std::string version;
  std::string identifier;
  std::string frontend_dir;
  std::vector<std::string> bundle_icons;
  bool expose_global_api = false;
  std::optional<std::string> csp;
  bool freeze_prototype = false;
  bool asset_protocol = false;
  std::optional<std::string> publisher;
};

// The shell's values: "Velka-inventory" 1.0.0, the identifier of the build, no windows (the setup
// hook makes the main window), the global command function on every page, no content policy.
ShellConfig shell_config();

}  // namespace velka::config
