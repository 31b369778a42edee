// The operating system's credential store: one secret text per (service, account) entry.
// Windows: Credential Manager, one generic credential with the target name account + "." +
// service. Linux: the Secret Service (libsecret), one item with the attributes service and
// account. On both, the text is stored unchanged and its UTF-16 form may take at most
// kMaxCredentialBlobBytes, so an entry written on one system fits on the other. A missing entry
// is told apart from a failure; a locked keyring or an absent Secret Service is a failure.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform {

inline constexpr std::size_t kMaxCredentialBlobBytes = 2560;

// The entry's description; making it does not touch the store.
struct CredentialEntry {
  std::string service;
  std::string account;
  std::string target_name;  // account + "." + service
  std::string user_name;    // account
  std::string comment;      // names the storage layer; nobody reads it back
};

// Fails only when a name breaks the store's limits (empty, not UTF-8, a NUL, too long).
Result<CredentialEntry> open_credential(std::string_view service, std::string_view account);

namespace detail {
struct StoreConnection;
}

// The connection to the store that several operations of one caller share: made by the first
// operation that needs it and kept by the handle, so that on the Secret Service its session
// (a key exchange with the daemon) is opened once rather than once per operation. Making a handle
// touches nothing; copies share the connection; it is used by one thread at a time. Windows has
// no connection to keep.
class CredentialStore {
 public:
  CredentialStore();
  detail::StoreConnection& connection() const { return *connection_; }

 private:
  std::shared_ptr<detail::StoreConnection> connection_;
};

// The operations below, each over the given store's connection. The forms without a store make
// a connection of their own for the one operation.
Result<std::optional<std::string>> read_credential(const CredentialStore& store,
                                                   const CredentialEntry& entry);
Result<void> write_credential(const CredentialStore& store, const CredentialEntry& entry,
                              std::string_view text);
Result<bool> remove_credential(const CredentialStore& store, const CredentialEntry& entry);
// The stored text, or none when no entry exists. A stored secret that is not valid text
// (odd-length or ill-formed UTF-16 on Windows, ill-formed UTF-8 here) is a failure.
Result<std::optional<std::string>> read_credential(const CredentialEntry& entry);
// Replaces any earlier entry. A text whose UTF-16 form exceeds kMaxCredentialBlobBytes, or that
// is not valid UTF-8, is refused before the store is called, leaving the entry unchanged.
Result<void> write_credential(const CredentialEntry& entry, std::string_view text);
// True when an entry was removed, false when none existed.
Result<bool> remove_credential(const CredentialEntry& entry);

// The length in bytes of `text` encoded as UTF-16; none when `text` is not valid UTF-8.
std::optional<std::size_t> utf16_byte_length(std::string_view text);

}  // namespace velka::platform
