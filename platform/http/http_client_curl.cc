// The HTTP client on libcurl's multi interface, driven on the calling thread: send_request runs
// the transfer until the final reply head is in, read_json_body runs it on to the end under its
// own deadline. Our own loop enforces both deadlines, so the time a slow head took never eats
// into the body's budget.
//
// A client's transfers share its multi handle and so its connection pool: the requests of one
// operation to one host go over one connection with one TLS handshake. The trust store (the
// system's CA bundle, a few hundred certificates to parse) is loaded once per client, on a
// thread of its own that starts when the client is built, so that the parsing runs beside
// whatever the caller does before its first request.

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

// Only called once a client was built, which loaded the libraries.
inline const http_detail::CurlLibrary& lib() {
  return *http_detail::curl_library().value();
}

// The CA certificates the library would load for each handshake, loaded once. Empty when loading
// failed: the library then loads them itself and reports the failure the way it always does.
class TrustStore {
 public:
  TrustStore() = default;
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;
  ~TrustStore() {
    if (store_ != nullptr) lib().store_free(store_);
  }

  void set(X509_STORE* store) {
    {
      std::lock_guard lock(mutex_);
      store_ = store;
      done_ = true;
    }
    ready_.notify_all();
  }

  // Waits until the store is loaded or the deadline passes; false when it passed first.
  bool wait(const std::optional<MonotonicTime>& deadline) {
    std::unique_lock lock(mutex_);
    if (deadline) return ready_.wait_until(lock, *deadline, [this] { return done_; });
    ready_.wait(lock, [this] { return done_; });
    return true;
  }

  // The loaded store; none while it is still loading or when loading failed. Once set, it never
  // changes again.
  X509_STORE* store() {
    std::lock_guard lock(mutex_);
    return store_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  bool done_ = false;
  X509_STORE* store_ = nullptr;
};

struct HttpClientState {
  CURLM* multi = nullptr;
  HttpClientOptions options;
  std::shared_ptr<TrustStore> trust;

  HttpClientState() = default;
  HttpClientState(const HttpClientState&) = delete;
  HttpClientState& operator=(const HttpClientState&) = delete;
  ~HttpClientState() {
    if (multi != nullptr) lib().multi_cleanup(multi);
  }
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
    if (attached) lib().multi_remove_handle(client->multi, easy);
    if (easy != nullptr) lib().easy_cleanup(easy);
    if (headers != nullptr) lib().slist_free_all(headers);
  }
};

}  // namespace detail

namespace {

using detail::HttpTransfer;
using detail::lib;
using detail::TrustStore;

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
  CURLM* multi = transfer.client->multi;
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

// Starts loading the library's default CA locations on a thread of its own. A thread that cannot
// be started leaves the loading to the library.
std::shared_ptr<TrustStore> start_trust_store_load() {
  auto trust = std::make_shared<TrustStore>();
  CURL* easy = lib().easy_init();
  if (easy == nullptr) {
    trust->set(nullptr);
    return trust;
  }
  std::string file = info_text(easy, CURLINFO_CAINFO);
  std::string dir = info_text(easy, CURLINFO_CAPATH);
  lib().easy_cleanup(easy);
  auto thread = start_thread([trust, file = std::move(file), dir = std::move(dir)] {
    trust->set(load_trust_store(file, dir));
  });
  if (!thread) {
    trust->set(nullptr);
    return trust;
  }
  thread->detach();
  return trust;
}

// Called by the library for each new TLS connection: the connection's context takes a reference
// to the loaded store in place of the one it would have filled.
CURLcode use_trust_store(CURL*, void* ssl_ctx, void* user) {
  auto* store = static_cast<X509_STORE*>(user);
  if (lib().store_up_ref(store) != 1) return CURLE_OUT_OF_MEMORY;
  lib().ssl_ctx_set_cert_store(static_cast<SSL_CTX*>(ssl_ctx), store);
  return CURLE_OK;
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
  if (X509_STORE* store = transfer.client->trust->store()) {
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
  if (const auto& library = http_detail::curl_library(); !library) return library.error();
  if (const CURLcode code = global_init(); code != CURLE_OK)
    return Error::message(lib().easy_strerror(code));

  auto state = std::make_shared<detail::HttpClientState>();
  state->options = options;
  state->multi = lib().multi_init();
  if (state->multi == nullptr) return Error::message("cannot start the HTTP client");
  lib().multi_setopt(state->multi, CURLMOPT_PIPELINING, static_cast<long>(CURLPIPE_NOTHING));
  state->trust = start_trust_store_load();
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
  // An https request waits for the trust store, under the request's own deadline. A plain one
  // does not: should it be redirected to https before the store is in, the library loads the
  // certificates itself for that connection.
  if (starts_with_no_case(request.url_, "https:")) {
    if (!request.client_->trust->wait(deadline))
      return Error::message("no reply head within the request timeout");
  }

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

  if (const CURLMcode code = lib().multi_add_handle(transfer->client->multi, transfer->easy);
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
