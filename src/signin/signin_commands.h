// The five sign-in commands. velka_signin_state runs on the main thread inside the dispatcher;
// mint, share, forget and forget-here run as tasks on the task runtime, with their jobs on the
// blocking pool. All but forget serve only the application's own page; all but state answer
// false, touching nothing, while the shared sign-in is off.
#pragma once

#include <coroutine>
#include <optional>
#include <span>

#include "platform/os/json.h"
#include "platform/os/result.h"
#include "platform/runtime/blocking_pool.h"
#include "platform/runtime/task_runtime.h"
#include "platform/webview/webview.h"
#include "shared-signin/src/signin_error.h"
#include "src/main/base/command_entry.h"

namespace velka::signin {

// Whether the document that sent a call is the application's own page, judged as the call was
// accepted: the shell's own-page test; tests give their own.
using OwnPageTest = bool (*)(const platform::CommandCall& call);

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
                                              OwnPageTest own_page);

// The task bodies; each reads its window and arguments first and answers once.
platform::Task signin_mint(platform::CommandCall call, OwnPageTest own_page);
platform::Task signin_share(platform::CommandCall call, OwnPageTest own_page);
platform::Task signin_forget(platform::CommandCall call);
platform::Task signin_forget_here(platform::CommandCall call, OwnPageTest own_page);

// The five commands as page code calls them, judged by the shell's own-page test.
std::span<const shell::CommandEntry> signin_commands();

}  // namespace velka::signin
