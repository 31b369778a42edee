// The application context as the window service takes it.
#pragma once

#include <memory>

#include "config/app_context.h"
#include "platform/webview/webview.h"

namespace velka::config {

// The service's view of `context`: the stored pages, the icon, the page scripts, the identifier,
// and the permission table's verdict (which keeps `context` alive).
platform::AppDefinition app_definition(std::shared_ptr<const AppContext> context);

}  // namespace velka::config
