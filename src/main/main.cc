// The shell's entry point: the sign-in switches, the start address and title, the application
// context on a thread of its own, then the window service's event loop, which ends the process.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/app_context.h"
#include "config/app_definition.h"
#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/os/thread.h"
#include "platform/webview/webview.h"
#include "src/main/base/app_title.h"
#include "src/main/dispatcher.h"
#include "src/main/main_texts.h"
#include "src/main/setup_shell.h"
#include "src/main/signin_hooks.h"
#include "src/main/base/start_address.h"

namespace velka::shell {
namespace {

constexpr size_t kContextStackSize = 8 * 1024 * 1024;
constexpr std::string_view kContextThreadName = "velka-context";

void set_default(std::string_view name) {
  if (platform::get_env_var(name).is_set()) return;  // set, even to "", stays as it is
  auto set = platform::set_env_var(name, "1");
  if (!set) {
    platform::fatal_error("unable to set " + std::string(name) + "=1: " + set.error().text);
  }
}

// Built on a thread with an 8 MiB stack, never on the main thread's.
std::shared_ptr<const config::AppContext> build_context_on_thread() {
  std::optional<config::AppContext> context;
  auto thread = platform::start_thread(
      [&context] {
        auto built = config::build_app_context(config::embedded_assets());
        if (!built) {
          platform::fatal_error(std::string(kContextBuildFailed) + ": " + built.error().text);
        }
        context.emplace(std::move(built.value()));
      },
      platform::ThreadOptions{std::string(kContextThreadName), kContextStackSize});
  if (!thread) {
    platform::fatal_error(std::string(kThreadStartFailed) + ": " + thread.error().text);
  }
  auto joined = thread->join();
  if (!joined || !context) {
    platform::fatal_error(std::string(kContextBuildFailed) +
                          (joined ? std::string() : ": " + joined.error().text));
  }
  return std::make_shared<const config::AppContext>(std::move(*context));
}

[[noreturn]] void run() {
  {
    std::vector<std::string> args = platform::command_line_args();
    run_signin_switches(args);
  }  // the list is dropped

  // Only the Linux webview reads these; they are set on every system, while this is the only
  // thread of the process.
  set_default("WEBKIT_DISABLE_DMABUF_RENDERER");
  set_default("WEBKIT_DISABLE_COMPOSITING_MODE");

  auto start_address =
      std::make_shared<const std::string>(choose_start_address(platform::command_line_args()));
  std::string title = app_title();
  std::shared_ptr<const config::AppContext> context = build_context_on_thread();

  SetupCapture capture{std::move(title), start_address, context};
  platform::Error failure =
      platform::run_app(config::app_definition(context), dispatch_command,
                        [capture = std::move(capture)](platform::ShellApp app) mutable {
                          return setup_shell(std::move(app), std::move(capture));
                        });
  platform::fatal_error(std::string(kRunFailed) + ": " + failure.text);
}

}  // namespace
}  // namespace velka::shell

int main() {
  // First of all: a stream the launcher closed would otherwise be taken by the display
  // connection or a bus socket, and our log lines would be written into it.
  if (auto opened = velka::platform::open_missing_standard_streams(); !opened) {
    velka::platform::fatal_error(std::string(velka::shell::kStandardStreamsFailed) + ": " +
                                 opened.error().text);
  }
  velka::shell::run();
}
