// What one operation of the shared sign-in needs: built afresh by each operation that takes the
// device lock or reads the record, owned by it, and never shared between threads.
#pragma once

#include <chrono>
#include <filesystem>

#include "platform/http/http_client.h"
#include "shared-signin/src/vault_names.h"

namespace velka::signin {

inline constexpr std::chrono::seconds kSignInLockWait{3};

struct SignInContext {
  VaultNames vault;
  std::filesystem::path record_dir;
  std::chrono::nanoseconds lock_wait;
  platform::HttpClient http;
};

// vault_names(), the given record directory, a 3 s lock wait and signin_http_client(); the
// client is built even where the operation makes no request.
SignInContext make_signin_context(std::filesystem::path record_dir);

}  // namespace velka::signin
