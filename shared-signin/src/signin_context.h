// What one operation of the shared sign-in needs: built afresh by each operation that takes the
// device lock or reads the record, owned by it, and never shared between threads.
#pragma once

#include <chrono>
#include <filesystem>

#include "platform/http/http_client.h"
#include "platform/vault/credential_store.h"
#include "shared-signin/src/vault_names.h"

namespace velka::signin {

inline constexpr std::chrono::seconds kSignInLockWait{3};

struct SignInContext {
  VaultNames vault;
  std::filesystem::path record_dir;
  std::chrono::nanoseconds lock_wait;
  platform::HttpClient http;
  // The credential store's connection, opened by the operation's first read or write of the
  // entry and kept for the rest of the operation.
  platform::CredentialStore store;
};

// vault_names(), the given record directory, a 3 s lock wait and signin_http_client(); the
// client is built even where the operation makes no request. The store is not touched yet.
SignInContext make_signin_context(std::filesystem::path record_dir);

}  // namespace velka::signin
