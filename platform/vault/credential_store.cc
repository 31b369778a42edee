// What the credential store does alike on every system: the entry's description
// and the size rule that keeps an entry portable between them.
#include "platform/vault/credential_store.h"

namespace velka::platform {
namespace {

// Windows' limits on a generic credential's names (CRED_MAX_GENERIC_TARGET_NAME_LENGTH and
// CRED_MAX_USERNAME_LENGTH), in UTF-16 code units; kept everywhere so names stay portable.
constexpr std::size_t kMaxTargetNameUnits = 32767;
constexpr std::size_t kMaxUserNameUnits = 513;
constexpr std::string_view kComment = "velka platform credential store 1";

bool holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

// Returns none when the name is acceptable. The limit counts UTF-16 units, hence the halved byte
// count: a four-byte emoji takes 4 bytes in UTF-16 and uses up 2 units.
std::optional<Error> check_name(std::string_view name, std::size_t max_units) {
  if (name.empty()) return Error::message("credential name is empty");
  // NUL is valid UTF-8, so the length function below would accept it; it needs this test of its
  // own.
  if (holds_nul(name)) return Error::message("credential name holds a NUL character");
  const auto bytes = utf16_byte_length(name);
  if (!bytes) return Error::message("credential name is not valid UTF-8");
  if (*bytes / 2 > max_units) return Error::message("credential name is too long");
  return std::nullopt;
}

}  // namespace

// Decodes each code point to validate it and adds its UTF-16 size: "a€😀" gives 2 + 2 + 4 = 8.
std::optional<std::size_t> utf16_byte_length(std::string_view text) {
  std::size_t bytes = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code = lead & 0x07;
    } else {
      // Reached by stray continuation bytes, C0, C1 and F5 to FF. With C0 and C1 refused here, no
      // two-byte overlong form gets through, so the later test looks only at lengths 3 and 4.
      return std::nullopt;
    }
    // Has to precede the loop, which reads up to length - 1 bytes past the lead.
    if (i + length > text.size()) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    if ((length == 3 && code < 0x800) || (length == 4 && code < 0x10000) || code > 0x10FFFF ||
        (code >= 0xD800 && code <= 0xDFFF))
      return std::nullopt;
    bytes += code >= 0x10000 ? 4 : 2;
    i += length;
  }
  return bytes;
}

Result<CredentialEntry> open_credential(std::string_view service, std::string_view account) {
  CredentialEntry entry;
  entry.service = std::string(service);
  entry.account = std::string(account);
  entry.target_name = entry.account + "." + entry.service;
  entry.user_name = entry.account;
  entry.comment = std::string(kComment);
  // The service and account need checks besides the joined name, because the added dot hides an
  // empty part: account "alice" with an empty service gives "alice.", which passes by itself. The
  // joined name is checked for its combined length.
  if (auto error = check_name(service, kMaxTargetNameUnits)) return *error;
  if (auto error = check_name(entry.target_name, kMaxTargetNameUnits)) return *error;
  if (auto error = check_name(account, kMaxUserNameUnits)) return *error;
  return entry;
}

Result<std::optional<std::string>> read_credential(const CredentialEntry& entry) {
  // The temporary handle lives until the full expression ends, so its connection lasts for the
  // whole call.
  return read_credential(CredentialStore(), entry);
}

Result<void> write_credential(const CredentialEntry& entry, std::string_view text) {
  return write_credential(CredentialStore(), entry, text);
}

Result<bool> remove_credential(const CredentialEntry& entry) {
  return remove_credential(CredentialStore(), entry);
}

}  // namespace velka::platform
