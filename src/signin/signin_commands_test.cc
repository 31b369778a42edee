#include "src/signin/signin_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/os/env.h"
#include "platform/webview/webview_texts.h"
#include "src/signin/signin_enabled.h"

namespace velka::signin {
namespace {

using platform::CommandCall;
using platform::Json;
using platform::Result;

std::atomic<int> own_page_asked{0};
bool own_page_yes(const CommandCall&) {
  ++own_page_asked;
  return true;
}
bool own_page_no(const CommandCall&) {
  ++own_page_asked;
  return false;
}

// Every path tested here answers before any job would run: a bare window handle is enough, as
// long as the command touches nothing of it but passes it to the own-page test.
struct Answered {
  std::vector<Result<Json>> answers;
};

CommandCall make_call(std::string name, Json args, bool with_window, Answered& out) {
  std::optional<platform::ShellWindow> window;
  if (with_window) window.emplace(nullptr);
  return CommandCall{std::move(name),
                     std::move(args),
                     std::nullopt,
                     std::move(window),
                     platform::make_detached_app(),
                     platform::make_detached_responder(
                         [&out](Result<Json> answer) { out.answers.push_back(std::move(answer)); }),
                     platform::CallingDocument{}};
}

std::string answer_text(const Result<Json>& answer) {
  return answer ? platform::json_write(*answer) : "error: " + answer.error().text;
}

// Runs a task to its first suspension; every path here ends before one.
void run_now(platform::Task task) {
  task.release().resume();
}

class SigninCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("velka-signin-commands-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    ASSERT_TRUE(platform::set_env_var("VELKA_SIGNIN_DIR", dir_.string()));
    own_page_asked = 0;
  }
  void TearDown() override {
    (void)platform::unset_env_var(kSharedSigninVariable);
    std::filesystem::remove_all(dir_);
  }
  void switch_off() { ASSERT_TRUE(platform::set_env_var(kSharedSigninVariable, "0")); }

  std::filesystem::path dir_;
};

TEST(JobAnswer, BooleansWordsAndTheMissingResult) {
  EXPECT_EQ(answer_text(job_answer(SignInJobResult::success(true))), "true");
  EXPECT_EQ(answer_text(job_answer(SignInJobResult::success(false))), "false");
  EXPECT_EQ(answer_text(job_answer(SignInJobResult::failure(SignInError::busy()))), "error: busy");
  EXPECT_EQ(answer_text(job_answer(SignInJobResult::failure(SignInError::other("bad-token")))),
            "error: bad-token");
  EXPECT_EQ(answer_text(job_answer(std::nullopt)), "error: worker");
}

TEST_F(SigninCommandsTest, TheWindowIsReadFirstThenTheArgumentThenTheOwnPage) {
  const std::string not_a_window(platform::kNotAWebviewWindow);
  struct Case {
    const char* name;
    Json args;
    bool with_window;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"velka_signin_mint", Json::object(), false, "error: " + not_a_window},
      {"velka_signin_share", Json::object(), false, "error: " + not_a_window},
      {"velka_signin_forget_here", Json::object(), false, "error: " + not_a_window},
      {"velka_signin_mint", Json::object(), true,
       "error: invalid args `access` for command `velka_signin_mint`: command velka_signin_mint "
       "missing required key access"},
      {"velka_signin_share", Json{{"ticket", 7}}, true,
       "error: invalid args `ticket` for command `velka_signin_share`: invalid type: integer "
       "`7`, expected a string"},
  };
  const OwnPageTest shell = own_page_yes;
  for (const Case& c : cases) {
    Answered out;
    CommandCall call = make_call(c.name, c.args, c.with_window, out);
    const std::string name = c.name;
    if (name == "velka_signin_mint") run_now(signin_mint(std::move(call), shell));
    if (name == "velka_signin_share") run_now(signin_share(std::move(call), shell));
    if (name == "velka_signin_forget_here") run_now(signin_forget_here(std::move(call), shell));
    ASSERT_EQ(out.answers.size(), 1u) << name;
    EXPECT_EQ(answer_text(out.answers[0]), c.want) << name;
  }
  EXPECT_EQ(own_page_asked.load(), 0) << "no own-page test before the window and argument";

  Answered out;
  EXPECT_EQ(answer_text(signin_state(make_call("velka_signin_state", {}, false, out), shell)),
            "error: " + not_a_window);
}

TEST_F(SigninCommandsTest, AForeignPageGetsNoEvenWhileSwitchedOff) {
  switch_off();
  const OwnPageTest shell = own_page_no;
  Answered out;
  run_now(signin_mint(make_call("velka_signin_mint", {{"access", "a"}}, true, out), shell));
  run_now(signin_share(make_call("velka_signin_share", {{"ticket", "t"}}, true, out), shell));
  run_now(signin_forget_here(make_call("velka_signin_forget_here", {}, true, out), shell));
  out.answers.push_back(signin_state(make_call("velka_signin_state", {}, true, out), shell));
  ASSERT_EQ(out.answers.size(), 4u);
  for (const auto& answer : out.answers) EXPECT_EQ(answer_text(answer), "error: no");
  EXPECT_EQ(own_page_asked.load(), 4);
}

TEST_F(SigninCommandsTest, TheOwnPageGetsFalseWhileSwitchedOff) {
  switch_off();
  const OwnPageTest shell = own_page_yes;
  Answered out;
  run_now(signin_mint(make_call("velka_signin_mint", {{"access", "a"}}, true, out), shell));
  run_now(signin_share(make_call("velka_signin_share", {{"ticket", "t"}}, true, out), shell));
  run_now(signin_forget(make_call("velka_signin_forget", {}, false, out)));
  out.answers.push_back(signin_state(make_call("velka_signin_state", {}, true, out), shell));
  ASSERT_EQ(out.answers.size(), 4u);
  EXPECT_EQ(answer_text(out.answers[0]), "false");
  EXPECT_EQ(answer_text(out.answers[1]), "false");
  EXPECT_EQ(answer_text(out.answers[2]), "false");
  EXPECT_EQ(answer_text(out.answers[3]), R"({"signed_in":false})");
  EXPECT_FALSE(std::filesystem::exists(dir_)) << "nothing was touched";
}

TEST_F(SigninCommandsTest, AJobRunsOnThePoolAndItsWordIsTheAnswer) {
  // A blank token ends the job before any lock or request, so this needs no store or platform;
  // the task really suspends on the pool and resumes on the runtime.
  std::mutex mutex;
  std::condition_variable answered;
  std::vector<Result<Json>> answers;
  const OwnPageTest shell = own_page_yes;
  for (const char* name : {"velka_signin_mint", "velka_signin_share"}) {
    const bool mint = std::string_view(name) == "velka_signin_mint";
    CommandCall call{name,
                     Json{{mint ? "access" : "ticket", " \t "}},
                     std::nullopt,
                     platform::ShellWindow(nullptr),
                     platform::make_detached_app(),
                     platform::make_detached_responder([&](Result<Json> answer) {
                       std::lock_guard lock(mutex);
                       answers.push_back(std::move(answer));
                       answered.notify_all();
                     }),
                     platform::CallingDocument{}};
    platform::start_task(mint ? signin_mint(std::move(call), shell)
                              : signin_share(std::move(call), shell));
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(
      answered.wait_for(lock, std::chrono::seconds(20), [&] { return answers.size() == 2; }));
  std::vector<std::string> texts{answer_text(answers[0]), answer_text(answers[1])};
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"error: bad-ticket", "error: bad-token"}));
  EXPECT_FALSE(std::filesystem::exists(dir_)) << "no lock was taken";
}

platform::Task await_forget(platform::BlockingPool* pool, std::optional<SignInJobResult>* out) {
  ForgetSharedSignin forget = forget_shared_signin(*pool);
  *out = co_await forget;
}

TEST_F(SigninCommandsTest, ForgetAnswersWorkerWhenThePoolEndsTheJobUnrun) {
  std::atomic<int> starts{0};
  platform::BlockingPool::Options options;
  options.start_thread = [&starts](std::function<void()>) -> Result<platform::Thread> {
    ++starts;
    return platform::Error::message("no threads left");
  };
  platform::BlockingPool pool(options);

  std::optional<SignInJobResult> result;
  run_now(await_forget(&pool, &result));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, SignInJobResult::failure(SignInError::other("worker")));
  EXPECT_EQ(starts.load(), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_)) << "the job never ran";

  switch_off();
  result.reset();
  run_now(await_forget(&pool, &result));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(*result, SignInJobResult::success(false));
  EXPECT_EQ(starts.load(), 1) << "switched off, the pool is not asked";
}

}  // namespace
}  // namespace velka::signin
