// The window service in real windows: each scenario (testing/webview/e2e_scenarios.cc) runs
// run_app in a child process on a private Xvfb display with openbox, loads pages from a loopback
// HTTP server and reports what it saw; these tests check the report and the child's exit status.
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <string>

#include "testing/webview/e2e_harness.h"
#include "testing/webview/e2e_scenario.h"

namespace velka::platform::e2e {
namespace {

// One binary plays two roles. Started plainly, main registers an environment that brings up one
// display for the whole run, and each test passes a scenario name to run_on_display and judges the
// returned run. Started with --scenario=, it runs that scenario and returns before GoogleTest is
// set up. The tests reach the display through this pointer, which is null until SetUp and then
// refers to the environment's own member.
TestDisplay* g_display = nullptr;

class DisplayEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    display_ = start_test_display();
    g_display = &display_;
  }
  void TearDown() override { stop_test_display(display_); }

 private:
  TestDisplay display_;
};

ScenarioRun run_on_display(const std::string& name) {
  // Without a display the failure is recorded but not thrown, so the caller still checks a default
  // ScenarioRun.
  if (g_display == nullptr || g_display->name.empty()) {
    ADD_FAILURE() << "no Xvfb display";
    return {};
  }
  ScenarioRun run = run_scenario(name, g_display->name);
  // Any nonzero exit prints the output, even an expected one such as the 7 of "threads".
  if (run.output.find("CHECK FAILED") != std::string::npos || run.exit_code != 0) {
    std::cout << "---- scenario " << name << " ----\n" << run.output << "----\n";
  }
  EXPECT_EQ(run.output.find("CHECK FAILED"), std::string::npos);
  return run;
}

TEST(WebviewE2E, ChannelAcceptsOnlyItsOwnTopFrameAndAnswersEachCallOnce) {
  ScenarioRun run = run_on_display("channel");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(WebviewE2E, OperationsAndQueriesFromAnotherThread) {
  ScenarioRun run = run_on_display("threads");
  EXPECT_EQ(run.exit_code, 7) << "exit_app(7) from a thread ends the process with 7";
}

TEST(WebviewE2E, ClearingBrowsingDataEmptiesCookiesAndStorageBeforeTheNextLoad) {
  ScenarioRun run = run_on_display("storage");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(WebviewE2E, LastWindowGoneEndsTheProcessWithZero) {
  ScenarioRun run = run_on_display("last_window");
  EXPECT_EQ(run.exit_code, 0);
  // Exit code 0 alone would not show when the process ended, so the output must also prove that it
  // outlived a closed window while one remained.
  EXPECT_NE(run.output.find("STILL RUNNING windows=1"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("SHOULD HAVE EXITED"), std::string::npos) << run.output;
}

TEST(WebviewE2E, LocalSchemeAndLoadFailures) {
  ScenarioRun run = run_on_display("local_and_failures");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(WebviewE2E, FocusEventsReachWindowListeners) {
  ScenarioRun run = run_on_display("focus");
  EXPECT_EQ(run.exit_code, 0);
}

TEST(WebviewE2E, FailedSetupHookIsFatal) {
  ScenarioRun run = run_on_display("setup_fails");
  EXPECT_EQ(run.signal, SIGABRT) << run.output;
  // The message tells this abort from one with another cause.
  EXPECT_NE(run.output.find("setup said no"), std::string::npos) << run.output;
}

}  // namespace
}  // namespace velka::platform::e2e

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Matches only at the start of the argument; the prefix has 11 characters, so
    // "--scenario=focus" yields "focus".
    if (arg.rfind("--scenario=", 0) == 0) {
      return velka::platform::e2e::run_named_scenario(arg.substr(11));
    }
  }
  testing::InitGoogleTest(&argc, argv);
  // GoogleTest takes ownership of the environment and deletes it, hence the bare new.
  testing::AddGlobalTestEnvironment(new velka::platform::e2e::DisplayEnvironment);
  return RUN_ALL_TESTS();
}
