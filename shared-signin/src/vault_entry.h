// The credential-store entry that holds the shared sign-in record. Every desktop shell of the
// maker reads and writes this same entry, so its names and layout never change.
#pragma once

#include <string>
#include <string_view>

#include "platform/os/result.h"
#include "platform/vault/credential_store.h"
#include "shared-signin/src/vault_names.h"

namespace velka::signin {

using VaultEntry = platform::CredentialEntry;

// Describes the entry without touching the store.
platform::Result<VaultEntry> open_vault_entry(const VaultNames& names);
// Stores `text` as the entry's secret, replacing any earlier one; a text too long for the store
// is refused and the entry keeps its content.
platform::Result<void> write_vault_entry(const VaultNames& names, std::string_view text);
// Removes the entry; success also when none exists.
platform::Result<void> delete_vault_entry(const VaultNames& names);
// The same two over a store connection that an operation keeps for all of its steps.
platform::Result<void> write_vault_entry(const platform::CredentialStore& store,
                                         const VaultNames& names, std::string_view text);
platform::Result<void> delete_vault_entry(const platform::CredentialStore& store,
                                          const VaultNames& names);

}  // namespace velka::signin
