// The five sign-in commands. velka_signin_state runs on the main thread inside the dispatcher;
// mint, share, forget and forget-here run as tasks on the task runtime, with their jobs on the
// blocking pool. All but forget serve only the application's own page; all but state answer
// false, touching nothing, while the shared sign-in is off.
#pragma once

#include <coroutine>
#include <optional>
#include <string_view>

#include "platform/os/json.h"
#include "platform/os/result.h"
#include "platform/runtime/blocking_pool.h"
#include "platform/runtime/task_runtime.h"
#include "platform/webview/webview.h"
#include "shared-signin/src/signin_error.h"

namespace velka::signin {

// What the sign-in takes from the shell core: its own-page test, which judges the document that
// sent the call as it was when the call was accepted, and the panel address.
struct ShellSide {
  bool (*is_own_page)(const platform::CommandCall& call) = nullptr;
  std::string_view panel_url;
};

// A job's result as the page's answer: true/false, the job's word, or "worker" when the pool
// gave no result.
platform::Result<platform::Json> job_answer(const std::optional<SignInJobResult>& result);

// The part the two forget commands share: false while the shared sign-in is off, else
// forget_job's result, or "worker" when the pool ends the job unrun. Await it from a task.
class ForgetSharedSignin {
 public:
  explicit ForgetSharedSignin(platform::BlockingPool& pool);

  bool await_ready() const noexcept { return !job_; }
  void await_suspend(std::coroutine_handle<> waiter) { job_->await_suspend(waiter); }
  SignInJobResult await_resume();

 private:
  std::optional<platform::BlockingJob<SignInJobResult>> job_;
};
ForgetSharedSignin forget_shared_signin(platform::BlockingPool& pool = platform::blocking_pool());

// velka_signin_state: {"signed_in": bool} for the own page, "no" for any other.
platform::Result<platform::Json> signin_state(const platform::CommandCall& call,
                                              const ShellSide& shell);

// The task bodies; each reads its window and arguments first and answers once.
platform::Task signin_mint(platform::CommandCall call, ShellSide shell);
platform::Task signin_share(platform::CommandCall call, ShellSide shell);
platform::Task signin_forget(platform::CommandCall call);
platform::Task signin_forget_here(platform::CommandCall call, ShellSide shell);

// Move the call into its task on the task runtime; the task answers.
void spawn_signin_mint(platform::CommandCall& call, ShellSide shell);
void spawn_signin_share(platform::CommandCall& call, ShellSide shell);
void spawn_signin_forget(platform::CommandCall& call);
void spawn_signin_forget_here(platform::CommandCall& call, ShellSide shell);

}  // namespace velka::signin
