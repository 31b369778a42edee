#include "src/signin/signin_enabled.h"

#include <gtest/gtest.h>

#include <string>

namespace velka::signin {
namespace {

using platform::EnvVar;

EnvVar text(std::string value) {
  return EnvVar{EnvVar::Kind::kText, std::move(value)};
}

TEST(SharedSigninEnabled, OffOnlyForATrimmedSingleZero) {
  struct Case {
    EnvVar value;
    bool on;
  };
  const Case cases[] = {
      {EnvVar{}, true},
      {EnvVar{EnvVar::Kind::kNotUnicode, "0"}, true},
      {text("0"), false},
      {text(" 0"), false},
      {text("0\n"), false},
      {text("\t 0 \r\n"), false},
      {text("\u00a00\u3000"), false},  // Unicode white space beyond ASCII counts
      {text("\u20280\u2029"), false},
      {text(""), true},
      {text("   "), true},
      {text("00"), true},
      {text("0 0"), true},
      {text("false"), true},
      {text("no"), true},
      {text(" 1 "), true},
      {text("O"), true},
      {text("\u200b0"), true},  // a zero-width space is not white space
      {text(std::string("0\0", 2)), true},
      {text("\uff10"), true},  // the full-width digit zero
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shared_signin_enabled_by(c.value), c.on)
        << "kind " << static_cast<int>(c.value.kind) << " value [" << c.value.value << "]";
  }
}

TEST(SharedSigninEnabled, ReadsTheVariableAtEveryCall) {
  ASSERT_TRUE(platform::unset_env_var(kSharedSigninVariable));
  EXPECT_TRUE(shared_signin_enabled());
  ASSERT_TRUE(platform::set_env_var(kSharedSigninVariable, " 0\n"));
  EXPECT_FALSE(shared_signin_enabled());
  ASSERT_TRUE(platform::set_env_var(kSharedSigninVariable, "1"));
  EXPECT_TRUE(shared_signin_enabled());
  ASSERT_TRUE(platform::unset_env_var(kSharedSigninVariable));
}

}  // namespace
}  // namespace velka::signin
