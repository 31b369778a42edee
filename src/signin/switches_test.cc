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
  const Case cases[] = {
      {{"velka-inventory"}, SigninSwitch::None},
      {{}, SigninSwitch::None},
      {{"velka", "--velka-signin-state"}, SigninSwitch::State},
      {{"velka", "--velka-signout"}, SigninSwitch::SignOut},
      {{"velka", "--velka-signout", "--velka-signin-state"}, SigninSwitch::State},
      {{"velka", "--velka-signin-state", "--velka-signout"}, SigninSwitch::State},
      {{"--velka-signout"}, SigninSwitch::SignOut},  // argument 0 counts
      {{"velka", "https://panel.velka.test/", "x", "--velka-signout"}, SigninSwitch::SignOut},
      {{"velka", "--velka-signout", "--velka-signout"}, SigninSwitch::SignOut},
      {{"velka", "--velka-signout=1"}, SigninSwitch::None},
      {{"velka", "--VELKA-SIGNOUT"}, SigninSwitch::None},
      {{"velka", " --velka-signout"}, SigninSwitch::None},
      {{"velka", "--velka-signout "}, SigninSwitch::None},
      {{"velka", "--velka-sign"}, SigninSwitch::None},
      {{"velka", "--velka-signin-states"}, SigninSwitch::None},
      {{"velka", "-velka-signin-state"}, SigninSwitch::None},
      {{"velka", std::string("--velka-signout\0", 16)}, SigninSwitch::None},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += "[" + a + "]";
    EXPECT_EQ(find_signin_switch(c.args), c.expected) << joined;
  }
}

}  // namespace
}  // namespace velka::signin
