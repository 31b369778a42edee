// The setup hook: run once by the window service on the first turn of the event loop, before any
// window exists. It is the only place where the main window is made.
#pragma once

#include <memory>
#include <string>

#include "config/app_context.h"
#include "platform/os/result.h"
#include "platform/webview/webview.h"

namespace velka::shell {

struct SetupCapture {
  std::string title;
  std::shared_ptr<const std::string> start_address;
  // The hook reads the product name, publisher and identifier from it.
  std::shared_ptr<const config::AppContext> context;
};

// The main window's options for `url`, `title` and `init_script`.
platform::WindowOptions main_window_options(platform::WindowUrl url, std::string title,
                                            std::string init_script);

// What the main window opens for `address`: the parsed external URL when it is a web address
// (web_address), else the built-in index.html.
platform::WindowUrl main_window_url(const std::string& address);

platform::Result<void> setup_shell(platform::ShellApp app, SetupCapture capture);

}  // namespace velka::shell
