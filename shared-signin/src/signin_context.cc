/*
 * Assembles a SignInContext in member order, moving the directory in and needing nothing else from
 * the caller.
 */
#include "shared-signin/src/signin_context.h"

#include <utility>

#include "shared-signin/src/net/signin_client.h"

namespace velka::signin {

SignInContext make_signin_context(std::filesystem::path record_dir) {
  return SignInContext{vault_names(), std::move(record_dir), kSignInLockWait, signin_http_client(),
                       platform::CredentialStore()};
}

}  // namespace velka::signin
