// The names of the credential entry that holds the shared record. Every desktop shell of the
// maker reads and writes this one entry, so both names are fixed.
#pragma once

#include <string>

namespace velka::signin {

struct VaultNames {
  std::string service;  // the maker's sign-in service name (build setting VELKA_SIGNIN_SERVICE)
  std::string account;  // always kVaultAccount
};

inline constexpr const char* kVaultAccount = "shared";

VaultNames vault_names();

}  // namespace velka::signin
