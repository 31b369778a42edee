/*
 * Maps network failures to sign-in failures, and those to their display words.
 */
#include "shared-signin/src/signin_error.h"

#include "shared-signin/src/signin_words.h"

namespace velka::signin {

SignInError SignInError::from_net_error(NetError error) {
  switch (error) {
    case NetError::kUnauthorized:
      return refused();
    case NetError::kUnavailable:
      return other(kWordUnavailable);
    case NetError::kBadReply:
      break;
  }
  // A value that matches no case also ends here, so every path returns an error.
  return other(kWordBadReply);
}

std::string_view SignInError::word() const {
  switch (kind_) {
    case Kind::kBusy:
      return kWordBusy;
    case Kind::kRefused:
      return kWordRefused;
    case Kind::kNoVault:
      return kWordNoVault;
    case Kind::kOther:
      break;
  }
  // The three named kinds leave text_ empty; only kOther fills it.
  return text_;
}

}  // namespace velka::signin
