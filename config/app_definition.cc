#include "config/app_definition.h"

#include <string>

#include "config/authorize.h"

namespace velka::config {

platform::AppDefinition app_definition(std::shared_ptr<const AppContext> context) {
  platform::AppDefinition definition;
  for (const auto& [path, stored] : context->assets.pages) {
    definition.assets.emplace(path, std::string(stored));
  }
  definition.window_icon_rgba.assign(context->window_icon.begin(), context->window_icon.end());
  definition.window_icon_size = static_cast<int>(kWindowIconSize);
  definition.global_api_scripts = context->global_api_scripts;
  definition.identifier = context->config.identifier;
  definition.authorize = [context](std::string_view command, std::string_view window_label,
                                   std::string_view webview_label,
                                   const platform::CallOrigin& origin) {
    return is_authorized(context->authority, command, window_label, webview_label, origin);
  };
  return definition;
}

}  // namespace velka::config
