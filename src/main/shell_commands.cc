/*
 * Answers four page commands through three bodies and lists them in a constant table. The gate and
 * ready commands resolve the calling window and then require that the own page called, so each of
 * these refusals has its own error. Opening another instance judges the url argument, finds this
 * program's path and hands both to a starter function, which tests can replace. Success is a JSON
 * null in each case.
 */
#include "src/main/shell_commands.h"

#include "platform/os/env.h"
#include "platform/os/process.h"
#include "platform/webview/command_arg.h"
#include "src/main/base/own_page.h"
#include "src/main/base/start_address.h"
#include "src/main/main_texts.h"

namespace velka::shell {
namespace {

using platform::Error;
using platform::Json;
using platform::Result;

}  // namespace

Result<Json> velka_gate_open(const platform::CommandCall& call) {
  auto window = platform::calling_window(call);
  if (!window) return window.error();
  if (!is_own_page(call)) return Error::message(std::string(kGateNotOwnPage));
  // Only shown: no focus and no un-minimising, so a page cannot steal the desktop.
  auto shown = window->show();
  if (!shown) return Error::message(platform::error_text(shown.error()));
  return Json(nullptr);
}

Result<Json> velka_app_ready(const platform::CommandCall& call) {
  auto window = platform::calling_window(call);
  if (!window) return window.error();
  if (!is_own_page(call)) return Error::message(std::string(kReadyNotOwnPage));
  return Json(nullptr);
}

Result<void> start_instance(const std::string& program, const std::vector<std::string>& args) {
  return platform::start_detached(program, args);
}

Result<Json> velka_open_app_window(const platform::CommandCall& call, InstanceStarter start) {
  auto url = platform::command_arg(call, "url");
  if (!url) return url.error();
  PanelHostCheck check = check_panel_host_address(*url);
  // Each refusal returns from the switch; only kAccepted goes on to the start, so nothing is
  // launched for a refused address.
  switch (check.verdict) {
    case PanelHostVerdict::kNoPanelAddress:
      return Error::message(std::string(kOpenAppNoPanelAddress));
    case PanelHostVerdict::kBadAddress:
      return Error::message(std::string(kBadAddress));
    case PanelHostVerdict::kForeignHost:
      return Error::message(std::string(kForeignHostRefused));
    case PanelHostVerdict::kAccepted:
      break;
  }
  auto program = platform::executable_path();
  if (!program) return Error::message(platform::error_text(program.error()));
  // The parser's text, not the page's: the new instance gets one clean argument.
  auto started = start(program->string(), {check.normalised});
  if (!started) return Error::message(platform::error_text(started.error()));
  return Json(nullptr);
}

namespace {

// A default argument is not part of a function's type, so the table cannot hold
// velka_open_app_window as a function of the call alone; this wrapper lets the default starter
// apply.
Result<Json> open_app_window_command(const platform::CommandCall& call) {
  return velka_open_app_window(call);
}

constexpr CommandEntry kCommands[] = {
    sync_command("velka_gate_open", velka_gate_open),
    sync_command("velka_gate_show", velka_gate_open),
    sync_command("velka_app_ready", velka_app_ready),
    sync_command("velka_open_app_window", open_app_window_command),
};

}  // namespace

// The span refers to a table with static storage, so it stays valid for the whole run.
std::span<const CommandEntry> shell_commands() {
  return kCommands;
}

}  // namespace velka::shell
