// The HTTP client on libcurl's multi interface, driven on the calling thread: send_request runs
// the transfer until the final reply head is in, read_json_body runs it on to the end under its
// own deadline. Our own loop enforces both deadlines, so the time a slow head took never eats
// into the body's budget.
//
// A client's transfers share its multi handle and so its connection pool: the requests of one
// operation to one host go over one connection with one TLS handshake. Building a client costs
// its caller nothing: a thread of its own loads libcurl and OpenSSL (once per process), makes the
// engine and loads the trust store (the system's CA bundle, a few hundred certificates to parse)
// once per client, beside whatever the caller does before its first request.

#include <algorithm>
#include <cctype>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/http/curl_library.h"
#include "platform/http/http_client.h"
#include "platform/http/request_headers.h"
#include "platform/os/thread.h"

namespace velka::platform {
namespace detail {

// Only called once a client's start has made its engine, which loaded the libraries.
inline const http_detail::CurlLibrary& lib() {
  return *http_detail::curl_library().value();
}

// What a client needs before its first request, made on a thread of its own so that building a
// client costs its caller nothing: the libraries loaded, the transfer engine, and the CA
// certificates the library would load for each handshake, loaded once. The store stays empty
// when loading it failed: the library then loads the certificates itself and reports a failure
// the way it always does.
class ClientStart {
 public:
  ClientStart() = default;
  ClientStart(const ClientStart&) = delete;
  ClientStart& operator=(const ClientStart&) = delete;
  ~ClientStart() {
    if (store_ != nullptr) lib().store_free(store_);
    if (multi_ != nullptr) lib().multi_cleanup(multi_);
  }

  // The engine, or why there is none.
  void set_engine(Result<CURLM*> multi) {
    {
      std::lock_guard lock(mutex_);
      if (multi) {
        multi_ = *multi;
      } else {
        failure_ = multi.error();
      }
      engine_done_ = true;
    }
    ready_.notify_all();
  }
  void set_store(X509_STORE* store) {
    {
      std::lock_guard lock(mutex_);
      store_ = store;
      store_done_ = true;
    }
    ready_.notify_all();
  }

  // Waits until the engine is made (and, with `with_store`, the store loaded) or the deadline
  // passes; false when it passed first.
  bool wait(const std::optional<MonotonicTime>& deadline, bool with_store) {
    std::unique_lock lock(mutex_);
    auto done = [&] { return engine_done_ && (!with_store || store_done_ || failure_); };
    if (deadline) return ready_.wait_until(lock, *deadline, done);
    ready_.wait(lock, done);
    return true;
  }

  // Once waited for: the engine's failure, the engine, and the loaded store (none when loading
  // failed or was not waited for). Once set, none of them changes again.
  std::optional<Error> failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  CURLM* multi() {
    std::lock_guard lock(mutex_);
    return multi_;
  }
  X509_STORE* store() {
    std::lock_guard lock(mutex_);
    return store_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  bool engine_done_ = false;
  bool store_done_ = false;
  std::optional<Error> failure_;
  CURLM* multi_ = nullptr;
  X509_STORE* store_ = nullptr;
};

struct HttpClientState {
  HttpClientOptions options;
  std::shared_ptr<ClientStart> start;
};

struct HttpTransfer {
  std::shared_ptr<HttpClientState> client;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  std::string url;
  std::string body;
  char error_buffer[CURL_ERROR_SIZE] = {};
  bool attached = false;

  bool head_has_location = false;
  bool head_done = false;
  long status = 0;
  std::string received;

  bool finished = false;
  CURLcode result = CURLE_OK;

  HttpTransfer() = default;
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;
  ~HttpTransfer() {
    // Removing an unfinished transfer makes the library close its connection rather than
    // return a half-read one to the pool.
    if (attached) lib().multi_remove_handle(client->start->multi(), easy);
    if (easy != nullptr) lib().easy_cleanup(easy);
    if (headers != nullptr) lib().slist_free_all(headers);
  }
};

}  // namespace detail

namespace {

using detail::ClientStart;
using detail::HttpTransfer;
using detail::lib;

constexpr int kMaxRedirects = 10;
constexpr int kLongestPollMs = 1000;

bool starts_with_no_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

bool is_blank_line(std::string_view line) {
  return line == "\r\n" || line == "\n";
}

// The library hands every head it meets to this callback: interim 1xx heads, the heads of
// redirects it is about to follow, and the final one. Only the final one ends send_request.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<HttpTransfer*>(user);
  const std::string_view line(data, size * count);
  if (starts_with_no_case(line, "HTTP/")) {
    transfer.head_has_location = false;
  } else if (starts_with_no_case(line, "Location:")) {
    const std::string_view value = line.substr(9);
    transfer.head_has_location = value.find_first_not_of(" \t\r\n") != std::string_view::npos;
  } else if (is_blank_line(line) && !transfer.head_done) {
    long code = 0;
    lib().easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &code);
    const bool interim = code >= 100 && code < 200;
    // With redirects on, the library follows every 3xx that names a Location (or fails the
    // transfer when it may not), so such a head is never the last.
    const bool followed = code >= 300 && code < 400 && transfer.head_has_location;
    if (!interim && !followed) {
      transfer.head_done = true;
      transfer.status = code;
    }
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<HttpTransfer*>(user);
  if (transfer.head_done) transfer.received.append(data, size * count);
  return size * count;
}

Error transfer_error(const HttpTransfer& transfer) {
  if (transfer.error_buffer[0] != '\0') return Error::message(transfer.error_buffer);
  return Error::message(lib().easy_strerror(transfer.result));
}

// Runs the transfer until `reached` holds or the transfer ends. An error when the deadline
// passes first or the library itself fails.
template <typename Reached>
std::optional<Error> run_transfer(HttpTransfer& transfer, Reached reached,
                                  std::optional<MonotonicTime> deadline,
                                  std::string_view timeout_text) {
  CURLM* multi = transfer.client->start->multi();
  for (;;) {
    int running = 0;
    CURLMcode code = lib().multi_perform(multi, &running);
    if (code != CURLM_OK) return Error::message(lib().multi_strerror(code));
    int queued = 0;
    // A message is read only once, and it may be another transfer's of the same client (a reply
    // whose body is still to be read): it goes to its owner, or that reply would wait for ever.
    while (CURLMsg* message = lib().multi_info_read(multi, &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      char* owner = nullptr;
      lib().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
      if (owner == nullptr) continue;
      auto& done = *reinterpret_cast<HttpTransfer*>(owner);
      done.finished = true;
      done.result = message->data.result;
    }
    if (transfer.finished || reached(transfer)) return std::nullopt;

    int wait_ms = kLongestPollMs;
    if (deadline) {
      const auto left = *deadline - monotonic_now();
      if (left <= std::chrono::nanoseconds::zero())
        return Error::message(std::string(timeout_text));
      const auto left_ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
      wait_ms = static_cast<int>(std::clamp<long long>(left_ms, 1, kLongestPollMs));
    }
    code = lib().multi_poll(multi, nullptr, 0, wait_ms, nullptr);
    if (code != CURLM_OK) return Error::message(lib().multi_strerror(code));
  }
}

std::optional<Error> check_timeout(const std::optional<std::chrono::milliseconds>& timeout) {
  if (timeout && (timeout->count() < 0 || timeout->count() > LONG_MAX))
    return Error::message("HTTP client timeout out of range");
  return std::nullopt;
}

// The library's own CA file and directory, loaded as its OpenSSL backend loads them for each
// handshake (file and directory, trusted certificates first, partial chains accepted); none
// when any of it fails to load.
X509_STORE* load_trust_store(const std::string& file, const std::string& dir) {
  X509_STORE* store = lib().store_new();
  if (store == nullptr) return nullptr;
  bool loaded = !file.empty() || !dir.empty();
  if (!file.empty() && lib().store_load_file(store, file.c_str()) != 1) loaded = false;
  if (!dir.empty() && lib().store_load_path(store, dir.c_str()) != 1) loaded = false;
  if (!loaded ||
      lib().store_set_flags(store, X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN) != 1) {
    lib().store_free(store);
    return nullptr;
  }
  return store;
}

std::string info_text(CURL* easy, CURLINFO info) {
  char* text = nullptr;
  if (lib().easy_getinfo(easy, info, &text) != CURLE_OK || text == nullptr) return {};
  return text;
}

CURLcode global_init() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] {
    // A trust store may still be loading on its own thread when the process ends; OpenSSL must
    // not tear its state down under it at exit.
    lib().openssl_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr);
    result = lib().global_init(CURL_GLOBAL_DEFAULT);
  });
  return result;
}

// Loads the libraries and makes the engine, then loads the library's default CA locations.
void run_client_start(ClientStart& start) {
  if (const auto& library = http_detail::curl_library(); !library) {
    start.set_engine(library.error());
    start.set_store(nullptr);
    return;
  }
  if (const CURLcode code = global_init(); code != CURLE_OK) {
    start.set_engine(Error::message(lib().easy_strerror(code)));
    start.set_store(nullptr);
    return;
  }
  CURLM* multi = lib().multi_init();
  if (multi == nullptr) {
    start.set_engine(Error::message("cannot start the HTTP client"));
    start.set_store(nullptr);
    return;
  }
  lib().multi_setopt(multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
  start.set_engine(multi);
  CURL* easy = lib().easy_init();
  if (easy == nullptr) {
    start.set_store(nullptr);
    return;
  }
  const std::string file = info_text(easy, CURLINFO_CAINFO);
  const std::string dir = info_text(easy, CURLINFO_CAPATH);
  lib().easy_cleanup(easy);
  start.set_store(load_trust_store(file, dir));
}

// On a thread of its own; where none can be started, here and now.
std::shared_ptr<ClientStart> begin_client_start() {
  auto start = std::make_shared<ClientStart>();
  auto thread = start_thread([start] { run_client_start(*start); });
  if (thread) {
    thread->detach();
  } else {
    run_client_start(*start);
  }
  return start;
}

// Called by the library for each new TLS connection: the connection's context takes a reference
// to the loaded store in place of the one it would have filled.
CURLcode use_trust_store(CURL*, void* ssl_ctx, void* user) {
  auto* store = static_cast<X509_STORE*>(user);
  if (lib().store_up_ref(store) != 1) return CURLE_OUT_OF_MEMORY;
  lib().ssl_ctx_set_cert_store(static_cast<SSL_CTX*>(ssl_ctx), store);
  return CURLE_OK;
}

// Applies every per-transfer setting; the first one the library refuses is the failure.
CURLcode configure_transfer(HttpTransfer& transfer, const HttpClientOptions& options) {
  CURL* easy = transfer.easy;
  CURLcode code = CURLE_OK;
  const auto set = [&code](CURLcode result) {
    if (code == CURLE_OK) code = result;
  };
  set(lib().easy_setopt(easy, CURLOPT_URL, transfer.url.c_str()));
  set(lib().easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.error_buffer));
  set(lib().easy_setopt(easy, CURLOPT_PRIVATE, &transfer));
  set(lib().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(lib().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  // A redirect to plain http would carry the request body, a refresh token, in the clear.
  set(lib().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https"));
  set(lib().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(lib().easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects)));
  // Left at its default: the Authorization header is not sent on to another host, port or
  // scheme after a redirect.
  set(lib().easy_setopt(easy, CURLOPT_UNRESTRICTED_AUTH, 0L));
  set(lib().easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
  set(lib().easy_setopt(easy, CURLOPT_SSL_ENABLE_ALPN, 0L));
  set(lib().easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
  set(lib().easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
  set(lib().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L));
  if (options.connect_timeout)
    set(lib().easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                          static_cast<long>(options.connect_timeout->count())));
  if (options.user_agent)
    set(lib().easy_setopt(easy, CURLOPT_USERAGENT, options.user_agent->c_str()));
  set(lib().easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headers));
  set(lib().easy_setopt(easy, CURLOPT_POST, 1L));
  set(lib().easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.data()));
  set(lib().easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                        static_cast<curl_off_t>(transfer.body.size())));
  set(lib().easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header));
  set(lib().easy_setopt(easy, CURLOPT_HEADERDATA, &transfer));
  set(lib().easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body));
  set(lib().easy_setopt(easy, CURLOPT_WRITEDATA, &transfer));
  if (X509_STORE* store = transfer.client->start->store()) {
    // The locations are already in the store: the library loads nothing itself.
    set(lib().easy_setopt(easy, CURLOPT_CAINFO, nullptr));
    set(lib().easy_setopt(easy, CURLOPT_CAPATH, nullptr));
    set(lib().easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L));
    set(lib().easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, use_trust_store));
    set(lib().easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store));
  }
  // No cookie engine and no Accept-Encoding: nothing is kept between requests and bodies are
  // taken as sent. The proxy comes from the environment, which the library reads itself.
  return code;
}

}  // namespace

HttpClient::HttpClient(std::shared_ptr<detail::HttpClientState> state) : state_(std::move(state)) {}
HttpClient::~HttpClient() = default;

std::optional<std::chrono::milliseconds> HttpClient::request_timeout() const {
  if (!state_) return std::nullopt;
  return state_->options.request_timeout;
}

Result<HttpClient> build_http_client(const HttpClientOptions& options) {
  if (auto error = check_timeout(options.connect_timeout)) return *error;
  if (auto error = check_timeout(options.request_timeout)) return *error;
  if (options.user_agent && !is_sendable_header_value(*options.user_agent))
    return Error::message("HTTP client User-Agent holds a control character");
  auto state = std::make_shared<detail::HttpClientState>();
  state->options = options;
  state->start = begin_client_start();
  return HttpClient(std::move(state));
}

HttpRequest::~HttpRequest() = default;

HttpResponse::HttpResponse(std::unique_ptr<detail::HttpTransfer> transfer)
    : transfer_(std::move(transfer)) {}
HttpResponse::HttpResponse(HttpResponse&&) noexcept = default;
HttpResponse& HttpResponse::operator=(HttpResponse&&) noexcept = default;
HttpResponse::~HttpResponse() = default;

Result<HttpResponse> send_request(HttpRequest request) {
  if (request.failure_) return *request.failure_;
  if (!request.client_) return Error::message("HTTP request without a client");
  const auto started = monotonic_now();
  const HttpClientOptions& options = request.client_->options;
  std::optional<MonotonicTime> deadline;
  if (options.request_timeout) deadline = started + *options.request_timeout;
  // Every request waits for the engine, an https one for the trust store as well, under the
  // request's own deadline. A plain one does not wait for the store: should it be redirected to
  // https before the store is in, the library loads the certificates itself for that connection.
  const bool https = starts_with_no_case(request.url_, "https:");
  if (!request.client_->start->wait(deadline, https))
    return Error::message("no reply head within the request timeout");
  if (auto failure = request.client_->start->failure()) return *failure;

  auto transfer = std::make_unique<HttpTransfer>();
  transfer->client = request.client_;
  transfer->url = std::move(request.url_);
  transfer->body = std::move(request.body_);
  for (const std::string& line :
       request_header_lines(request.content_type_, request.authorization_)) {
    curl_slist* grown = lib().slist_append(transfer->headers, line.c_str());
    if (grown == nullptr) return Error::message("cannot build the HTTP request headers");
    transfer->headers = grown;
  }
  transfer->easy = lib().easy_init();
  if (transfer->easy == nullptr) return Error::message("cannot start an HTTP transfer");
  if (const CURLcode code = configure_transfer(*transfer, options); code != CURLE_OK)
    return Error::message(lib().easy_strerror(code));

  if (const CURLMcode code =
          lib().multi_add_handle(transfer->client->start->multi(), transfer->easy);
      code != CURLM_OK)
    return Error::message(lib().multi_strerror(code));
  transfer->attached = true;

  if (auto error = run_transfer(
          *transfer, [](const HttpTransfer& t) { return t.head_done; }, deadline,
          "no reply head within the request timeout"))
    return *error;
  if (!transfer->head_done) {
    if (transfer->result != CURLE_OK) return transfer_error(*transfer);
    long code = 0;
    lib().easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &code);
    transfer->status = code;
    transfer->head_done = true;
  }
  return HttpResponse(std::move(transfer));
}

int response_status(const HttpResponse& response) {
  return static_cast<int>(response.transfer_->status);
}

Result<Json> read_json_body(HttpResponse response, std::optional<MonotonicTime> deadline) {
  HttpTransfer& transfer = *response.transfer_;
  if (auto error = run_transfer(
          transfer, [](const HttpTransfer&) { return false; }, deadline,
          "the reply body did not arrive in time"))
    return *error;
  if (transfer.result != CURLE_OK) return transfer_error(transfer);
  return json_parse(transfer.received);
}

}  // namespace velka::platform
