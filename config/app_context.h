// The application context: everything the window service needs to start the application,
// gathered once at start and only read afterwards.
#pragma once

#include <string>
#include <vector>

#include "config/embedded_assets.h"
#include "config/package_info.h"
#include "config/permission_table.h"
#include "config/shell_config.h"
#include "config/window_icon.h"
#include "platform/os/result.h"

namespace velka::config {

struct AppContext {
  ShellConfig config;
  EmbeddedAssets assets;
  WindowIconPixels window_icon;
  PackageInfo package_info;
  CommandAuthority authority;
  // Added to every page of every window: the window service's command function, since the
  // global API is exposed.
  std::vector<std::string> global_api_scripts;
};

PackageInfo shell_package_info(const SemVer& version);

// Builds the context around `assets`. Every value is fixed, so it fails only when a compiled-in
// value is malformed.
platform::Result<AppContext> build_app_context(EmbeddedAssets assets);

}  // namespace velka::config
