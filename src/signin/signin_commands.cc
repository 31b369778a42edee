#include "src/signin/signin_commands.h"

#include <filesystem>
#include <string>
#include <utility>

#include "platform/url/url.h"
#include "platform/webview/command_arg.h"
#include "shared-signin/src/record_dir.h"
#include "shared-signin/src/record_store.h"
#include "shared-signin/src/signed_out_marker.h"
#include "shared-signin/src/signin_context.h"
#include "src/main/base/own_page.h"
#include "src/main/base/panel_url.h"
#include "src/signin/last_seen_signed_out.h"
#include "src/signin/signin_enabled.h"
#include "src/signin/signin_jobs.h"
#include "src/signin/signin_log.h"
#include "src/signin/signin_texts.h"

namespace velka::signin {

namespace {

using platform::CommandCall;
using platform::Json;
using platform::Result;

Result<Json> not_own_page() {
  return platform::Error::message(std::string(kAnswerNotOwnPage));
}

using WriteJob = SignInJobResult (*)(std::filesystem::path record_dir, std::string text);

// Mint and share: the same steps with their argument and job.
platform::Task run_write_command(CommandCall call, OwnPageTest own_page, std::string_view key,
                                 WriteJob job) {
  auto window = platform::calling_window(call);
  if (!window) {
    call.responder.respond(window.error());
    co_return;
  }
  auto argument = platform::command_arg(call, key);
  if (!argument) {
    call.responder.respond(argument.error());
    co_return;
  }
  if (!own_page(call)) {
    call.responder.respond(not_own_page());
    co_return;
  }
  if (!shared_signin_enabled()) {
    call.responder.respond(Json(false));
    co_return;
  }
  // Named, not a temporary inside the co_await: GCC 12 destroys such temporaries twice.
  auto pending = platform::run_on_blocking_pool(
      [job, dir = record_dir(), text = std::move(argument.value())] { return job(dir, text); });
  std::optional<SignInJobResult> result = co_await pending;
  call.responder.respond(job_answer(result));
}

}  // namespace

Result<Json> job_answer(const std::optional<SignInJobResult>& result) {
  if (!result) return platform::Error::message(std::string(kAnswerWorker));
  if (!result->ok()) return platform::Error::message(result->error());
  return Json(result->value());
}

ForgetSharedSignin::ForgetSharedSignin(platform::BlockingPool& pool) {
  if (!shared_signin_enabled()) return;
  job_.emplace(pool, [dir = record_dir()] { return forget_job(dir); });
}

SignInJobResult ForgetSharedSignin::await_resume() {
  if (!job_) return SignInJobResult::success(false);
  std::optional<SignInJobResult> result = job_->await_resume();
  if (!result) return SignInJobResult::failure(SignInError::other(kAnswerWorker));
  return std::move(*result);
}

ForgetSharedSignin forget_shared_signin(platform::BlockingPool& pool) {
  return ForgetSharedSignin(pool);
}

Result<Json> signin_state(const CommandCall& call, OwnPageTest own_page) {
  auto window = platform::calling_window(call);
  if (!window) return window.error();
  if (!own_page(call)) return not_own_page();
  bool signed_in = false;
  if (shared_signin_enabled()) {
    SignInContext context = make_signin_context(record_dir());
    auto stored = load_shared_record(context);
    // A store failure reads as signed out, not as a failure of the command.
    signed_in = stored && stored.value().has_value();
  }
  Json answer = platform::json_object();
  answer[std::string(kStateKeySignedIn)] = signed_in;
  return answer;
}

platform::Task signin_mint(CommandCall call, OwnPageTest own_page) {
  return run_write_command(std::move(call), own_page, "access", mint_job);
}

platform::Task signin_share(CommandCall call, OwnPageTest own_page) {
  return run_write_command(std::move(call), own_page, "ticket", adopt_job);
}

platform::Task signin_forget(CommandCall call) {
  ForgetSharedSignin forget = forget_shared_signin();  // named, as in run_write_command
  SignInJobResult result = co_await forget;
  call.responder.respond(job_answer(result));
}

platform::Task signin_forget_here(CommandCall call, OwnPageTest own_page) {
  auto window = platform::calling_window(call);
  if (!window) {
    call.responder.respond(window.error());
    co_return;
  }
  if (!own_page(call)) {
    call.responder.respond(not_own_page());
    co_return;
  }
  ForgetSharedSignin forget = forget_shared_signin();  // named, as in run_write_command
  SignInJobResult result = co_await forget;
  if (!result.ok()) {
    call.responder.respond(job_answer(result));
    co_return;
  }
  // The marker this sign-out just wrote is this shell's own: its watcher must not act on it.
  last_seen_signed_out_at.store(read_signed_out_at(record_dir()));
  log_signin(kLogForgetHere);
  (void)window->clear_browsing_data();
  if (auto panel = platform::url_parse(shell::PANEL_URL)) {
    (void)window->navigate(platform::url_string(*panel));
  }
  call.responder.respond(Json(result.value()));
}

namespace {

Result<Json> state_command(const CommandCall& call) {
  return signin_state(call, shell::is_own_page);
}
platform::Task mint_command(CommandCall call) {
  return signin_mint(std::move(call), shell::is_own_page);
}
platform::Task share_command(CommandCall call) {
  return signin_share(std::move(call), shell::is_own_page);
}
platform::Task forget_here_command(CommandCall call) {
  return signin_forget_here(std::move(call), shell::is_own_page);
}

constexpr shell::CommandEntry kCommands[] = {
    shell::task_command("velka_signin_mint", mint_command),
    shell::task_command("velka_signin_share", share_command),
    shell::sync_command("velka_signin_state", state_command),
    shell::task_command("velka_signin_forget", signin_forget),
    shell::task_command("velka_signin_forget_here", forget_here_command),
};

}  // namespace

std::span<const shell::CommandEntry> signin_commands() {
  return kCommands;
}

}  // namespace velka::signin
