/*
 * Pins the words that sign-in failures show and the conversions between the error types, comparing
 * with literal strings rather than the kWord constants, so that a changed constant fails here.
 */
#include "shared-signin/src/signin_error.h"

#include <gtest/gtest.h>

namespace velka::signin {
namespace {

TEST(SignInError, Words) {
  EXPECT_EQ(SignInError::busy().word(), "busy");
  EXPECT_EQ(SignInError::refused().word(), "refused");
  EXPECT_EQ(SignInError::no_vault().word(), "no-vault");
  EXPECT_EQ(SignInError::other("bad-ticket").word(), "bad-ticket");
}

TEST(SignInError, FromNetError) {
  EXPECT_EQ(SignInError::from_net_error(NetError::kUnauthorized), SignInError::refused());
  EXPECT_EQ(SignInError::from_net_error(NetError::kUnavailable).word(), "unavailable");
  EXPECT_EQ(SignInError::from_net_error(NetError::kBadReply).word(), "bad-reply");
}

TEST(SignInJobResult, CarriesBooleanOrWord) {
  // A job that answers false has still succeeded: ok() looks at which alternative the variant
  // holds, not at the boolean.
  EXPECT_TRUE(SignInJobResult::success(false).ok());
  EXPECT_FALSE(SignInJobResult::success(false).value());
  const auto failed = SignInJobResult::failure(SignInError::other("bad-token"));
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "bad-token");
}

}  // namespace
}  // namespace velka::signin
