/*
 * Gathers the shell's fixed configuration, its parsed version, the command authority and the page
 * scripts into one value for the window service. The version and the authority are checked first,
 * and the first error is returned before anything is assembled. The caller's assets are moved in,
 * not copied.
 */
#include "config/app_context.h"

#include <utility>

#include "config/framework_commands.h"
#include "config/shell_permissions.h"
#include "platform/webview/webview.h"

namespace velka::config {

PackageInfo shell_package_info(const SemVer& version) {
  return PackageInfo{"Velka-inventory", version, "Velka", "Velka desktop standalone — inventory",
                     "velka_inventory"};
}

platform::Result<AppContext> build_app_context(EmbeddedAssets assets) {
  ShellConfig config = shell_config();
  auto version = parse_semver(config.version);
  if (!version) return version.error();
  auto authority = build_command_authority(framework_command_groups());
  if (!authority) return authority.error();
  std::vector<std::string> scripts;
  if (config.expose_global_api) scripts.push_back(platform::global_api_script());
  // `config` is moved from here, so whatever depends on it, the version and the global API flag,
  // has to be read above.
  return AppContext{std::move(config),
                    std::move(assets),
                    window_icon(),
                    shell_package_info(*version),
                    std::move(authority.value()),
                    std::move(scripts)};
}

}  // namespace velka::config
