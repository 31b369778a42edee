#include "shared-signin/src/signin_error.h"

#include "shared-signin/src/signin_words.h"

namespace velka::signin {

SignInError SignInError::from_net_error(NetError error) {
  switch (error) {
    case NetError::Unauthorized:
      return refused();
    case NetError::Unavailable:
      return other(kWordUnavailable);
    case NetError::BadReply:
      break;
  }
  return other(kWordBadReply);
}

std::string_view SignInError::word() const {
  switch (kind_) {
    case Kind::Busy:
      return kWordBusy;
    case Kind::Refused:
      return kWordRefused;
    case Kind::NoVault:
      return kWordNoVault;
    case Kind::Other:
      break;
  }
  return text_;
}

}  // namespace velka::signin
