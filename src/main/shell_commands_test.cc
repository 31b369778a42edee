/*
 * Calls the command bodies directly with hand-built calls that have no window behind them. Opening
 * another instance is tested with starters that record or fail, so no process is launched, and the
 * fixture lends its record to the recording starter through a global pointer. The gate and ready
 * commands are followed only as far as their first refusal.
 */
#include "src/main/shell_commands.h"

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "src/main/main_texts.h"

namespace velka::shell {
namespace {

#define HOST VELKA_PLATFORM_HOST

// The two optional fields are empty and the app handle wraps null. That is enough for
// velka_open_app_window, which uses the call only to read its url argument.
platform::CommandCall call_with(std::string name, platform::Json args) {
  return platform::CommandCall{std::move(name),
                               std::move(args),
                               std::nullopt,
                               std::nullopt,
                               platform::ShellApp(nullptr),
                               platform::Responder(),
                               platform::CallingDocument{}};
}

struct Started {
  std::string program;
  std::vector<std::string> args;
  int count = 0;
};
// InstanceStarter is a plain function pointer and cannot capture the fixture, so record_start
// finds the current test's record here. SetUp sets it and TearDown clears it, so record_start must
// run only between the two.
Started* g_started = nullptr;

platform::Result<void> record_start(const std::string& program,
                                    const std::vector<std::string>& args) {
  g_started->program = program;
  g_started->args = args;
  ++g_started->count;
  return {};
}

platform::Result<void> failing_start(const std::string&, const std::vector<std::string>&) {
  return platform::Error::message("Permission denied (os error 13)");
}

class OpenAppWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { g_started = &started_; }
  void TearDown() override { g_started = nullptr; }

  platform::Result<platform::Json> open(platform::Json args, InstanceStarter start = record_start) {
    auto call = call_with("velka_open_app_window", std::move(args));
    return velka_open_app_window(call, start);
  }
  Started started_;
};

// The upper-case scheme and host come back normalised, while port 8443, the case of the path, the
// query and the fragment are kept. The address must arrive as the one argument.
TEST_F(OpenAppWindowTest, StartsThisProgramWithTheNormalisedAddress) {
  auto answer = open({{"url", "HTTPS://PANEL.VELKA.TEST:8443/App/Inventory?x=1#f"}});
  ASSERT_TRUE(answer) << answer.error().text;
  EXPECT_TRUE(answer->is_null());
  ASSERT_EQ(started_.count, 1);
  EXPECT_EQ(started_.args, (std::vector<std::string>{"https://" HOST ":8443/App/Inventory?x=1#f"}));
  auto self = platform::executable_path();
  ASSERT_TRUE(self);
  EXPECT_EQ(started_.program, self->string());
}

// An http address counts as a foreign host even on the panel host, and so does a subdomain, while
// a relative or empty text is a bad address. A missing key already fails in command_arg, before
// any address is judged.
TEST_F(OpenAppWindowTest, RefusalsAndArgumentTexts) {
  struct Case {
    platform::Json args;
    std::string want;
  } cases[] = {
      {{{"url", "http://" HOST "/app"}}, "foreign host refused"},
      {{{"url", "https://foreign.test/app"}}, "foreign host refused"},
      {{{"url", "https://sub." HOST "/app"}}, "foreign host refused"},
      {{{"url", "/app/inventory"}}, "bad address"},
      {{{"url", ""}}, "bad address"},
      {platform::Json::object(),
       "invalid args `url` for command `velka_open_app_window`: command velka_open_app_window "
       "missing required key url"},
  };
  for (const auto& c : cases) {
    auto answer = open(c.args);
    ASSERT_FALSE(answer) << c.args.dump();
    EXPECT_EQ(answer.error().text, c.want) << c.args.dump();
  }
  EXPECT_EQ(started_.count, 0);
  // No row above produces kOpenAppNoPanelAddress, so its length is all that is checked of it here.
  EXPECT_EQ(std::string(kForeignHostRefused).size(), 20u);
  EXPECT_EQ(std::string(kBadAddress).size(), 11u);
  EXPECT_EQ(std::string(kOpenAppNoPanelAddress).size(), 39u);
}

TEST_F(OpenAppWindowTest, IllTypedUrlIsRefusedBeforeAnythingRuns) {
  auto answer = open({{"url", 5}});
  ASSERT_FALSE(answer);
  EXPECT_TRUE(
      answer.error().text.starts_with("invalid args `url` for command `velka_open_app_window`: "))
      << answer.error().text;
  EXPECT_EQ(started_.count, 0);
}

TEST_F(OpenAppWindowTest, StartFailureAnswersItsText) {
  auto answer = open({{"url", "https://" HOST "/"}}, failing_start);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text, "Permission denied (os error 13)");
}

// Both commands hand on the error of calling_window unchanged. The own-page refusals come later in
// the bodies and are not reached, so only the lengths of their texts are checked.
TEST(GateTest, CallerThatIsNoWindowGetsTheFrameworkText) {
  auto gate = call_with("velka_gate_show", platform::Json::object());
  auto answer = velka_gate_open(gate);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error().text, "current webview is not a WebviewWindow");
  auto ready = call_with("velka_app_ready", platform::Json::object());
  EXPECT_EQ(velka_app_ready(ready).error().text, "current webview is not a WebviewWindow");
  EXPECT_EQ(std::string(kGateNotOwnPage).size(), 36u);
  EXPECT_EQ(std::string(kReadyNotOwnPage).size(), 37u);
}

}  // namespace
}  // namespace velka::shell
