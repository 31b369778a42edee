// The credential store on Windows Credential Manager: one generic credential whose target name
// is account + "." + service, whose user name is the account, and whose blob is the text in
// UTF-16LE without byte-order mark or terminator. Other programs read and write the same
// credential, so this layout never changes.
#ifdef _WIN32

#include <windows.h>

#include <wincred.h>

#include <string>

#include "platform/os/wide.h"
#include "platform/vault/credential_store.h"

namespace velka::platform {

// Credential Manager is called directly for each operation.
namespace detail {
struct StoreConnection {};
}  // namespace detail

CredentialStore::CredentialStore() : connection_(std::make_shared<detail::StoreConnection>()) {}

Result<std::optional<std::string>> read_credential(const CredentialStore&,
                                                   const CredentialEntry& entry) {
  const std::wstring target = to_wide(entry.target_name);
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND) return std::optional<std::string>();
    return Error::from_win32(error);
  }
  const DWORD size = credential->CredentialBlobSize;
  Result<std::optional<std::string>> result = Error::message("stored secret is not valid UTF-16");
  if (size % 2 == 0) {
    std::wstring blob(size / 2, L'\0');
    if (size != 0) CopyMemory(blob.data(), credential->CredentialBlob, size);
    if (is_valid_utf16(blob)) result = std::optional<std::string>(from_wide(blob));
  }
  CredFree(credential);
  return result;
}

Result<void> write_credential(const CredentialStore&, const CredentialEntry& entry,
                              std::string_view text) {
  const auto bytes = utf16_byte_length(text);
  if (!bytes) return Error::message("secret is not valid UTF-8 text");
  if (*bytes > kMaxCredentialBlobBytes) return Error::message("secret is too long for the store");

  std::wstring target = to_wide(entry.target_name);
  std::wstring comment = to_wide(entry.comment);
  std::wstring user_name = to_wide(entry.user_name);
  std::wstring alias;
  // wchar_t is UTF-16 little-endian on Windows: the blob is the text's units as they lie.
  std::wstring blob = to_wide(text);

  CREDENTIALW credential{};
  credential.Flags = 0;
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.Comment = comment.data();
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size() * sizeof(wchar_t));
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(blob.data());
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.AttributeCount = 0;
  credential.Attributes = nullptr;
  credential.TargetAlias = alias.data();
  credential.UserName = user_name.data();
  if (!CredWriteW(&credential, 0)) return Error::last_win32();
  return {};
}

Result<bool> remove_credential(const CredentialStore&, const CredentialEntry& entry) {
  const std::wstring target = to_wide(entry.target_name);
  if (!CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) {
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_FOUND) return false;
    return Error::from_win32(error);
  }
  return true;
}

}  // namespace velka::platform

#endif  // _WIN32
