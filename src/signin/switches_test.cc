/*
 * Feeds find_signin_switch a table of argument lists and compares each answer with the expected
 * switch. The rows cover precedence, repeats, argument position and near misses such as a changed
 * case, added spaces or an appended value.
 */
#include "src/signin/switches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velka::signin {
namespace {

TEST(FindSigninSwitch, Table) {
  struct Case {
    std::vector<std::string> args;
    SigninSwitch expected;
  };
  // The last row passes an explicit length of 16. The switch is 15 characters long, so the string
  // keeps its trailing NUL and must not match.
  const Case cases[] = {
      {{"velka-inventory"}, SigninSwitch::kNone},
      {{}, SigninSwitch::kNone},
      {{"velka", "--velka-signin-state"}, SigninSwitch::kState},
      {{"velka", "--velka-signout"}, SigninSwitch::kSignOut},
      {{"velka", "--velka-signout", "--velka-signin-state"}, SigninSwitch::kState},
      {{"velka", "--velka-signin-state", "--velka-signout"}, SigninSwitch::kState},
      {{"--velka-signout"}, SigninSwitch::kSignOut},  // argument 0 counts
      {{"velka", "https://panel.velka.test/", "x", "--velka-signout"}, SigninSwitch::kSignOut},
      {{"velka", "--velka-signout", "--velka-signout"}, SigninSwitch::kSignOut},
      {{"velka", "--velka-signout=1"}, SigninSwitch::kNone},
      {{"velka", "--VELKA-SIGNOUT"}, SigninSwitch::kNone},
      {{"velka", " --velka-signout"}, SigninSwitch::kNone},
      {{"velka", "--velka-signout "}, SigninSwitch::kNone},
      {{"velka", "--velka-sign"}, SigninSwitch::kNone},
      {{"velka", "--velka-signin-states"}, SigninSwitch::kNone},
      {{"velka", "-velka-signin-state"}, SigninSwitch::kNone},
      {{"velka", std::string("--velka-signout\0", 16)}, SigninSwitch::kNone},
  };
  for (const Case& c : cases) {
    // Brackets around each argument make leading and trailing spaces visible in a failure message.
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(find_signin_switch(c.args), c.expected) << joined;
  }
}

}  // namespace
}  // namespace velka::signin
