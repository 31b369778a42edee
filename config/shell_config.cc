#include "config/shell_config.h"

namespace velka::config {

ShellConfig shell_config() {
  ShellConfig config;
  config.product_name = "Velka-inventory";
  config.version = "1.0.0";
  config.identifier = VELKA_IDENTIFIER;
  config.frontend_dir = "../dist-stub";
  config.bundle_icons = {"desktop-icons/32x32.png", "desktop-icons/128x128.png",
                         "desktop-icons/128x128@2x.png", "desktop-icons/icon.png",
                         "desktop-icons/icon.ico"};
  config.expose_global_api = true;
  return config;
}

}  // namespace velka::config
