/*
 * Writing and deleting both build the entry from its names first and return that error if it
 * fails, so the store call is made only once an entry exists. The overloads without a store create
 * one for the single call and forward to those that take it from the caller.
 */
#include "shared-signin/src/vault_entry.h"

namespace velka::signin {

platform::Result<VaultEntry> open_vault_entry(const VaultNames& names) {
  return platform::open_credential(names.service, names.account);
}

platform::Result<void> write_vault_entry(const VaultNames& names, std::string_view text) {
  // The temporary store lives until the end of this full expression, so it outlasts the forwarded
  // call.
  return write_vault_entry(platform::CredentialStore(), names, text);
}

platform::Result<void> delete_vault_entry(const VaultNames& names) {
  return delete_vault_entry(platform::CredentialStore(), names);
}

platform::Result<void> write_vault_entry(const platform::CredentialStore& store,
                                         const VaultNames& names, std::string_view text) {
  auto entry = open_vault_entry(names);
  if (!entry) return entry.error();
  return platform::write_credential(store, entry.value(), text);
}

platform::Result<void> delete_vault_entry(const platform::CredentialStore& store,
                                          const VaultNames& names) {
  auto entry = open_vault_entry(names);
  if (!entry) return entry.error();
  // A missing entry is already what deleting asks for.
  auto removed = platform::remove_credential(store, entry.value());
  if (!removed) return removed.error();
  return {};
}

}  // namespace velka::signin
