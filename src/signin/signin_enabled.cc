#include "src/signin/signin_enabled.h"

#include "platform/os/text.h"

namespace velka::signin {

bool shared_signin_enabled_by(const platform::EnvVar& value) {
  if (!value.is_text()) return true;
  return platform::trim_unicode_white_space(value.value) != "0";
}

bool shared_signin_enabled() {
  return shared_signin_enabled_by(platform::get_env_var(kSharedSigninVariable));
}

}  // namespace velka::signin
