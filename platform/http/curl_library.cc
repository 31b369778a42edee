#include "platform/http/curl_library.h"

#include <dlfcn.h>

#include <string>

namespace velka::platform::http_detail {
namespace {

// Opened for good: the table is used until the process ends.
void* open_library(const char* name, std::string& failure) {
  void* handle = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr && failure.empty()) {
    const char* why = ::dlerror();
    failure = std::string("cannot load ") + name + (why ? std::string(": ") + why : "");
  }
  return handle;
}

template <typename Function>
void find(void* library, const char* name, Function& out, std::string& failure) {
  out = library ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
  if (out == nullptr && failure.empty()) failure = std::string("cannot find ") + name;
}

Result<const CurlLibrary*> load() {
  static CurlLibrary table;
  std::string failure;
  void* curl = open_library(VELKA_LIBCURL_SONAME, failure);
  void* crypto = open_library(VELKA_LIBCRYPTO_SONAME, failure);
  void* ssl = open_library(VELKA_LIBSSL_SONAME, failure);
  find(curl, "curl_global_init", table.global_init, failure);
  find(curl, "curl_easy_init", table.easy_init, failure);
  find(curl, "curl_easy_setopt", table.easy_setopt, failure);
  find(curl, "curl_easy_getinfo", table.easy_getinfo, failure);
  find(curl, "curl_easy_cleanup", table.easy_cleanup, failure);
  find(curl, "curl_easy_strerror", table.easy_strerror, failure);
  find(curl, "curl_multi_init", table.multi_init, failure);
  find(curl, "curl_multi_setopt", table.multi_setopt, failure);
  find(curl, "curl_multi_add_handle", table.multi_add_handle, failure);
  find(curl, "curl_multi_remove_handle", table.multi_remove_handle, failure);
  find(curl, "curl_multi_perform", table.multi_perform, failure);
  find(curl, "curl_multi_poll", table.multi_poll, failure);
  find(curl, "curl_multi_info_read", table.multi_info_read, failure);
  find(curl, "curl_multi_cleanup", table.multi_cleanup, failure);
  find(curl, "curl_multi_strerror", table.multi_strerror, failure);
  find(curl, "curl_slist_append", table.slist_append, failure);
  find(curl, "curl_slist_free_all", table.slist_free_all, failure);
  find(crypto, "OPENSSL_init_crypto", table.openssl_init_crypto, failure);
  find(crypto, "X509_STORE_new", table.store_new, failure);
  find(crypto, "X509_STORE_free", table.store_free, failure);
  find(crypto, "X509_STORE_up_ref", table.store_up_ref, failure);
  find(crypto, "X509_STORE_set_flags", table.store_set_flags, failure);
  find(crypto, "X509_STORE_load_file", table.store_load_file, failure);
  find(crypto, "X509_STORE_load_path", table.store_load_path, failure);
  find(ssl, "SSL_CTX_set_cert_store", table.ssl_ctx_set_cert_store, failure);
  if (!failure.empty()) return Error::message("HTTP client: " + failure);
  return &table;
}

}  // namespace

const Result<const CurlLibrary*>& curl_library() {
  // Never destroyed: a client's start thread may still use the table while the process exits.
  static const Result<const CurlLibrary*>& loaded = *new Result<const CurlLibrary*>(load());
  return loaded;
}

}  // namespace velka::platform::http_detail
