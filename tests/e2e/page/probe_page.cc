// e2e_probe_page: one window labelled main through the real window service, with the shell's
// page scripts injected as the shell injects them and the speech commands served by the shell's
// own speech code; optionally the offline page. It lets the page tests run in WebKitGTK before
// (and besides) the whole shell. Every command call is printed as "call NAME ARGS" on standard
// output, so a test can tell which commands the bridge invoked and in which order.
//
//   e2e_probe_page --start URL [--open URL] [--pre-script FILE] [--offline] [--title TEXT]
//
// --start: the start address (window.__VQ_PANEL_URL); --open: what the window opens (default
// the start address); --pre-script: a script placed before the bridge in the same init script;
// --offline: install the offline page for the start address.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/env.h"
#include "platform/os/file.h"
#include "platform/os/json.h"
#include "platform/os/process.h"
#include "platform/webview/command_arg.h"
#include "platform/webview/webview.h"
#include "scripts/bridge_script.h"
#include "src/main/main_init_script.h"
#include "src/main/offline/offline_page.h"
#include "src/main/speech/speech_commands.h"

namespace {

using namespace velka;
using platform::CommandCall;

struct ProbeOptions {
  std::string start;
  std::string open;
  std::string pre_script;
  std::string title = "Inventory";
  bool offline = false;
};

[[noreturn]] void usage(const std::string& why) {
  platform::fatal_error("e2e_probe_page: " + why +
                        "\nusage: e2e_probe_page --start URL [--open URL] [--pre-script FILE] "
                        "[--offline] [--title TEXT]");
}

ProbeOptions parse_options() {
  const auto args = platform::command_line_args();
  ProbeOptions options;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) usage(arg + " needs a value");
      return args[++i];
    };
    if (arg == "--start") {
      options.start = value();
    } else if (arg == "--open") {
      options.open = value();
    } else if (arg == "--pre-script") {
      auto text = platform::read_text_file(value());
      if (!text) usage("cannot read the pre-script: " + text.error().text);
      options.pre_script = *text;
    } else if (arg == "--title") {
      options.title = value();
    } else if (arg == "--offline") {
      options.offline = true;
    } else {
      usage("unknown argument " + arg);
    }
  }
  if (options.start.empty()) usage("--start is required");
  if (options.open.empty()) options.open = options.start;
  return options;
}

void print_line(const std::string& line) {
  (void)platform::write_stdout_line(line);
  std::fflush(stdout);
}

// The shell's own speech commands, as its dispatcher runs them.
bool handle(CommandCall& call) {
  for (const auto& command : speech::speech_commands()) {
    if (command.name != call.name) continue;
    print_line("call " + call.name + " " + platform::json_write(call.args));
    call.responder.respond(command.sync(call));
    return true;
  }
  return false;
}

}  // namespace

int main() {
  const ProbeOptions options = parse_options();

  platform::AppDefinition app;
  app.global_api_scripts = {platform::global_api_script()};
  app.identifier = "zz.velka.e2e.probe-page";
  // The permission table is not what these tests look at: every page the window service lets
  // call at all may call.
  app.authorize = [](std::string_view, std::string_view, std::string_view,
                     const platform::CallOrigin&) { return true; };

  auto setup = [options](platform::ShellApp shell) -> platform::Result<void> {
    platform::WindowOptions window;
    window.label = "main";
    window.url = platform::WindowUrl::external(options.open);
    window.title = options.title;
    window.inner_size = {1024, 700};
    window.drag_drop = false;
    // The shell's own init script of the main window, without an installer language.
    window.init_scripts = {
        options.pre_script + "\n" +
        shell::main_init_script(options.start, std::nullopt, scripts::BRIDGE_SCRIPT)};
    auto created = shell.create_window(std::move(window));
    if (!created) return created.error();
    if (options.offline) {
      (void)offline::install_offline_page(*created, options.title, options.start);
    }
    print_line("ready");
    return {};
  };

  const platform::Error error = platform::run_app(std::move(app), handle, setup);
  platform::fatal_error("e2e_probe_page: " + error.text);
}
