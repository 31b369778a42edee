// The credential store on the Secret Service (libsecret): one item per (service, account) in the
// default collection, the text stored unchanged. The Secret Service answers "nothing found" for
// a locked collection as it does for a missing item, so every operation first checks that the
// default collection is unlocked and treats a locked item or keyring as a failure. The service
// connection with its open session is kept by the caller's CredentialStore between operations.
#ifndef _WIN32

#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "platform/vault/credential_store.h"

namespace velka::platform {
namespace detail {

struct StoreConnection {
  StoreConnection() = default;
  StoreConnection(const StoreConnection&) = delete;
  StoreConnection& operator=(const StoreConnection&) = delete;
  ~StoreConnection() {
    if (service != nullptr) g_object_unref(service);
  }
  SecretService* service = nullptr;  // none until an operation has opened it
};

}  // namespace detail

CredentialStore::CredentialStore() : connection_(std::make_shared<detail::StoreConnection>()) {}

namespace {

// The schema name is part of how an item is found: every program that shares the entry on
// Linux uses this same name and these two attributes.
constexpr const char* kSchemaName = "velka.platform.Credential";

const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = kSchemaName;
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = SecretSchemaAttribute{"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = SecretSchemaAttribute{"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

struct ItemListFree {
  void operator()(GList* list) const { g_list_free_full(list, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// Owns a GError filled in by a libsecret call.
class GErrorSlot {
 public:
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  ~GErrorSlot() {
    if (error_ != nullptr) g_error_free(error_);
  }
  GError** out() { return &error_; }
  bool failed() const { return error_ != nullptr; }
  Error to_error(std::string_view what) const {
    std::string text(what);
    if (error_ != nullptr && error_->message != nullptr) {
      text += ": ";
      text += error_->message;
    }
    return Error::message(std::move(text));
  }

 private:
  GError* error_ = nullptr;
};

Attributes entry_attributes(const CredentialEntry& entry) {
  return Attributes(secret_attributes_build(credential_schema(), "service", entry.service.c_str(),
                                            "account", entry.account.c_str(), nullptr));
}

// The store's service, opened with its session by the first operation that needs it.
Result<SecretService*> service_of(const CredentialStore& store) {
  detail::StoreConnection& connection = store.connection();
  if (connection.service != nullptr) return connection.service;
  GErrorSlot error;
  SecretService* service = secret_service_open_sync(
      SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, nullptr, error.out());
  if (service == nullptr || error.failed()) {
    if (service != nullptr) g_object_unref(service);
    return error.to_error("Secret Service unavailable");
  }
  connection.service = service;
  return service;
}

// A locked default keyring is a failure, never an empty one. `must_exist`: writing needs the
// default collection; reading and removing only need it unlocked when it is there.
std::optional<Error> check_default_keyring(SecretService* service, bool must_exist) {
  GErrorSlot error;
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, error.out()));
  if (error.failed()) return error.to_error("Secret Service default keyring");
  if (!collection) {
    if (must_exist) return Error::message("Secret Service has no default keyring");
    return std::nullopt;
  }
  if (secret_collection_get_locked(collection.get()))
    return Error::message("Secret Service keyring is locked");
  return std::nullopt;
}

// Every item of the entry, locked ones included (a search without the unlock flag lists them
// but never prompts); a locked one is a failure.
Result<ItemList> find_items(SecretService* service, const CredentialEntry& entry,
                            bool load_secrets) {
  const Attributes attributes = entry_attributes(entry);
  int flags = SECRET_SEARCH_ALL;
  if (load_secrets) flags |= SECRET_SEARCH_LOAD_SECRETS;
  GErrorSlot error;
  ItemList items(secret_service_search_sync(service, credential_schema(), attributes.get(),
                                            static_cast<SecretSearchFlags>(flags), nullptr,
                                            error.out()));
  if (error.failed()) return error.to_error("Secret Service search");
  for (GList* node = items.get(); node != nullptr; node = node->next) {
    if (secret_item_get_locked(static_cast<SecretItem*>(node->data)))
      return Error::message("Secret Service item is locked");
  }
  return items;
}

// Checks the default keyring and lists the entry's items.
Result<ItemList> locate(const CredentialStore& store, const CredentialEntry& entry,
                        bool load_secrets) {
  auto service = service_of(store);
  if (!service) return service.error();
  if (auto error = check_default_keyring(service.value(), /*must_exist=*/false)) return *error;
  return find_items(service.value(), entry, load_secrets);
}

}  // namespace

Result<std::optional<std::string>> read_credential(const CredentialStore& store,
                                                   const CredentialEntry& entry) {
  auto items = locate(store, entry, /*load_secrets=*/true);
  if (!items) return items.error();
  if (!items.value()) return std::optional<std::string>();
  auto* item = static_cast<SecretItem*>(items.value()->data);
  SecretValuePtr value(secret_item_get_secret(item));
  if (!value) return Error::message("Secret Service gave no secret for the item");
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  std::string text(bytes != nullptr ? bytes : "", bytes != nullptr ? length : 0);
  if (!utf16_byte_length(text)) return Error::message("stored secret is not valid UTF-8 text");
  return std::optional<std::string>(std::move(text));
}

Result<void> write_credential(const CredentialStore& store, const CredentialEntry& entry,
                              std::string_view text) {
  const auto bytes = utf16_byte_length(text);
  if (!bytes) return Error::message("secret is not valid UTF-8 text");
  if (*bytes > kMaxCredentialBlobBytes) return Error::message("secret is too long for the store");

  auto opened = service_of(store);
  if (!opened) return opened.error();
  SecretService* service = opened.value();
  if (auto error = check_default_keyring(service, /*must_exist=*/true)) return *error;

  const Attributes attributes = entry_attributes(entry);
  SecretValuePtr value(
      secret_value_new(text.data(), static_cast<gssize>(text.size()), "text/plain"));
  GErrorSlot error;
  // Storing with the same attributes in the same collection replaces the earlier item.
  const gboolean stored = secret_service_store_sync(
      service, credential_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
      entry.target_name.c_str(), value.get(), nullptr, error.out());
  if (!stored || error.failed()) return error.to_error("Secret Service store");
  return {};
}

Result<bool> remove_credential(const CredentialStore& store, const CredentialEntry& entry) {
  auto items = locate(store, entry, /*load_secrets=*/false);
  if (!items) return items.error();
  if (!items.value()) return false;
  for (GList* node = items.value().get(); node != nullptr; node = node->next) {
    GErrorSlot error;
    if (!secret_item_delete_sync(static_cast<SecretItem*>(node->data), nullptr, error.out()) ||
        error.failed())
      return error.to_error("Secret Service delete");
  }
  return true;
}

}  // namespace velka::platform

#endif  // _WIN32
