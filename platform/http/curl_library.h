// libcurl and the OpenSSL it is built on, loaded when the first HTTP client is built rather than
// by the dynamic loader at process start: a start that never sends a request (the shared sign-in
// off) maps none of their libraries.
#pragma once

#include <curl/curl.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "platform/os/result.h"

namespace velka::platform::http_detail {

// The functions the client calls, by the libraries' own declarations.
struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_setopt) multi_setopt;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_strerror) multi_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::OPENSSL_init_crypto) openssl_init_crypto;
  decltype(&::X509_STORE_new) store_new;
  decltype(&::X509_STORE_free) store_free;
  decltype(&::X509_STORE_up_ref) store_up_ref;
  decltype(&::X509_STORE_set_flags) store_set_flags;
  decltype(&::X509_STORE_load_file) store_load_file;
  decltype(&::X509_STORE_load_path) store_load_path;
  decltype(&::SSL_CTX_set_cert_store) ssl_ctx_set_cert_store;
};

// Loads the libraries once per process and answers the same table (or the same failure, naming
// the library or function that was missing) every time after.
const Result<const CurlLibrary*>& curl_library();

}  // namespace velka::platform::http_detail
