// The HTTP client on WinHTTP in its blocking mode: TLS through the system's stack and
// certificate store, HTTP/1.1, the system's proxy settings. WinHTTP's own redirect handling is
// turned off and redirects are followed here, so that the rules are the same as elsewhere: at
// most 10, only to https, and the Authorization header only to the same scheme, host and port.
// Cookies and content decoding stay off. Both deadlines are ours: before each blocking call the
// library's time-outs are set to what is left of the caller's budget.
#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <utility>

#include "platform/http/http_client.h"
#include "platform/http/request_headers.h"
#include "platform/os/wide.h"
#include "platform/url/url.h"

namespace velka::platform {
namespace detail {

struct HttpClientState {
  HINTERNET session = nullptr;
  HttpClientOptions options;

  HttpClientState() = default;
  HttpClientState(const HttpClientState&) = delete;
  HttpClientState& operator=(const HttpClientState&) = delete;
  ~HttpClientState() {
    if (session != nullptr) WinHttpCloseHandle(session);
  }
};

struct HttpTransfer {
  std::shared_ptr<HttpClientState> client;
  HINTERNET connect = nullptr;
  HINTERNET request = nullptr;
  int status = 0;

  HttpTransfer() = default;
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;
  ~HttpTransfer() { close(); }
  void close() {
    if (request != nullptr) WinHttpCloseHandle(request);
    if (connect != nullptr) WinHttpCloseHandle(connect);
    request = nullptr;
    connect = nullptr;
  }
};

}  // namespace detail

namespace {

using detail::HttpTransfer;

constexpr int kMaxRedirects = 10;
constexpr std::string_view kHeadTimeoutText = "no reply head within the request timeout";
constexpr std::string_view kBodyTimeoutText = "the reply body did not arrive in time";

// WinHTTP's own codes (12000 and up) have their texts in winhttp.dll, not in the system table.
Error winhttp_error(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    text = from_wide(std::wstring_view(buffer, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
      text.pop_back();
    }
  }
  LocalFree(buffer);
  if (text.empty()) text = "WinHTTP error";
  return Error{text + " (os error " + std::to_string(code) + ")", static_cast<int>(code)};
}

Error last_winhttp_error() {
  return winhttp_error(GetLastError());
}

// What is left of the budget, in the library's milliseconds: none without a deadline, and at
// least 1, since 0 would mean "wait for ever".
std::optional<int> remaining_ms(const std::optional<MonotonicTime>& deadline) {
  if (!deadline) return std::nullopt;
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - monotonic_now());
  return static_cast<int>(std::clamp<long long>(left.count(), 1, INT_MAX));
}

bool passed(const std::optional<MonotonicTime>& deadline) {
  return deadline && monotonic_now() >= *deadline;
}

bool set_dword_option(HINTERNET handle, DWORD option, DWORD value) {
  return WinHttpSetOption(handle, option, &value, sizeof value) != FALSE;
}

// The time-outs of the next blocking calls on `request`: the connect time-out of the options
// (name resolution included, as elsewhere) and, for everything, the rest of the budget.
bool set_timeouts(HINTERNET request, const HttpClientOptions& options,
                  const std::optional<MonotonicTime>& deadline) {
  const std::optional<int> left = remaining_ms(deadline);
  int connect = left.value_or(0);
  if (options.connect_timeout) {
    const auto wanted =
        static_cast<int>(std::clamp<long long>(options.connect_timeout->count(), 1, INT_MAX));
    connect = left ? std::min(*left, wanted) : wanted;
  }
  const int rest = left.value_or(0);  // 0: no limit
  if (!WinHttpSetTimeouts(request, connect, connect, rest, rest)) return false;
  return set_dword_option(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
                          rest == 0 ? INFINITE : static_cast<DWORD>(rest));
}

struct Target {
  Url url;
  std::wstring host;  // without the brackets of an IPv6 address
  INTERNET_PORT port = 0;
  bool secure = false;
  std::wstring path;  // path and query; the fragment is never sent
};

Result<Target> target_of(const Url& url) {
  const std::string scheme = url_scheme(url);
  if (scheme != "https" && scheme != "http") {
    return Error::message("URL scheme \"" + scheme + "\" is not spoken");
  }
  Target target;
  target.url = url;
  std::string host = url_host(url).value_or("");
  if (host.empty()) return Error::message("URL has no host");
  if (host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  target.host = to_wide(host);
  target.port = url_port(url).value_or(default_port(scheme).value_or(0));
  target.secure = scheme == "https";
  target.path = to_wide(url_pathname(url) + url_search(url));
  return target;
}

bool same_scheme_host_and_port(const Target& a, const Target& b) {
  return a.secure == b.secure && a.host == b.host && a.port == b.port;
}

std::wstring header_block(std::string_view content_type, std::string_view authorization) {
  std::wstring block;
  for (const std::string& line : request_header_lines(content_type, authorization)) {
    // WinHTTP sends no "Expect" of its own; an empty header is not a header it can add.
    if (line.back() == ':') continue;
    block += to_wide(line);
    block += L"\r\n";
  }
  return block;
}

std::optional<std::wstring> location_header(HINTERNET request) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX, nullptr,
                      &bytes, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
  std::wstring value(bytes / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                           value.data(), &bytes, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(bytes / sizeof(wchar_t));
  if (value.find_first_not_of(L" \t") == std::wstring::npos) return std::nullopt;
  return value;
}

bool is_followed_redirect(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One exchange: connects (or reuses a pooled connection), sends, and waits for the final head.
Result<void> exchange(HttpTransfer& transfer, const Target& target, const wchar_t* method,
                      const std::wstring& headers, const std::string& body,
                      const std::optional<MonotonicTime>& deadline) {
  const HttpClientOptions& options = transfer.client->options;
  transfer.connect = WinHttpConnect(transfer.client->session, target.host.c_str(), target.port, 0);
  if (transfer.connect == nullptr) return last_winhttp_error();
  transfer.request =
      WinHttpOpenRequest(transfer.connect, method, target.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                         WINHTTP_DEFAULT_ACCEPT_TYPES,
                         WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY |
                             (target.secure ? WINHTTP_FLAG_SECURE : 0));
  if (transfer.request == nullptr) return last_winhttp_error();
  // Nothing is kept between requests, no redirect is taken behind our back, and no
  // credentials of the user's are ever offered.
  if (!set_dword_option(
          transfer.request, WINHTTP_OPTION_DISABLE_FEATURE,
          WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION) ||
      !set_dword_option(transfer.request, WINHTTP_OPTION_AUTOLOGON_POLICY,
                        WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH) ||
      !set_timeouts(transfer.request, options, deadline)) {
    return last_winhttp_error();
  }
  if (body.size() > MAXDWORD) return Error::message("HTTP request body too large");
  const auto body_size = static_cast<DWORD>(body.size());
  const BOOL sent = WinHttpSendRequest(
      transfer.request, headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
      headers.empty() ? 0 : static_cast<DWORD>(-1L),
      body.empty() ? WINHTTP_NO_REQUEST_DATA : const_cast<char*>(body.data()), body_size, body_size,
      0);
  if (!sent || !WinHttpReceiveResponse(transfer.request, nullptr)) {
    const DWORD code = GetLastError();
    // The library's time-out was what was left of the budget (WinHTTP reports it as its own
    // code, Wine at times as the socket's); any failure once the budget is spent is the deadline.
    if (passed(deadline)) return Error::message(std::string(kHeadTimeoutText));
    return winhttp_error(code);
  }
  DWORD status = 0;
  DWORD size = sizeof status;
  if (!WinHttpQueryHeaders(transfer.request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
    return last_winhttp_error();
  }
  transfer.status = static_cast<int>(status);
  return {};
}

std::optional<Error> check_timeout(const std::optional<std::chrono::milliseconds>& timeout) {
  if (timeout && (timeout->count() < 0 || timeout->count() > INT_MAX))
    return Error::message("HTTP client timeout out of range");
  return std::nullopt;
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
  const std::wstring agent = options.user_agent ? to_wide(*options.user_agent) : std::wstring();
  state->session =
      WinHttpOpen(options.user_agent ? agent.c_str() : nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (state->session == nullptr) return last_winhttp_error();
  set_dword_option(state->session, WINHTTP_OPTION_REDIRECT_POLICY,
                   WINHTTP_OPTION_REDIRECT_POLICY_NEVER);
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
  std::optional<MonotonicTime> deadline;
  if (request.client_->options.request_timeout) {
    deadline = started + *request.client_->options.request_timeout;
  }

  auto parsed = url_parse(request.url_);
  if (!parsed) return Error::message("URL does not parse: " + parsed.error().text);
  auto target = target_of(*parsed);
  if (!target) return target.error();

  std::wstring method = L"POST";
  std::string body = std::move(request.body_);
  std::string content_type = request.content_type_;
  std::string authorization = request.authorization_;
  auto transfer = std::make_unique<HttpTransfer>();
  transfer->client = request.client_;
  for (int redirects = 0;; ++redirects) {
    if (passed(deadline)) return Error::message(std::string(kHeadTimeoutText));
    transfer->close();
    if (auto done = exchange(*transfer, *target, method.c_str(),
                             header_block(content_type, authorization), body, deadline);
        !done) {
      return done.error();
    }
    if (!is_followed_redirect(transfer->status)) break;
    const std::optional<std::wstring> location = location_header(transfer->request);
    if (!location) break;  // a 3xx without a place to go is the final reply
    if (redirects == kMaxRedirects) {
      return Error::message("more than " + std::to_string(kMaxRedirects) + " redirects");
    }
    auto next_url = url_parse(from_wide(*location), &target->url);
    if (!next_url) return Error::message("redirect to an address that does not parse");
    // A redirect to plain http would carry the request body, a refresh token, in the clear.
    if (url_scheme(*next_url) != "https") {
      return Error::message("redirect to a scheme other than https refused");
    }
    auto next = target_of(*next_url);
    if (!next) return next.error();
    if (!same_scheme_host_and_port(*target, *next)) authorization.clear();
    // As browsers do: 301, 302 and 303 turn a POST into a GET without a body; 307 and 308
    // repeat the request as it was.
    if (transfer->status != 307 && transfer->status != 308 && method == L"POST") {
      method = L"GET";
      body.clear();
      content_type.clear();
    }
    target = std::move(next);
  }
  return HttpResponse(std::move(transfer));
}

int response_status(const HttpResponse& response) {
  return response.transfer_->status;
}

Result<Json> read_json_body(HttpResponse response, std::optional<MonotonicTime> deadline) {
  HttpTransfer& transfer = *response.transfer_;
  std::string received;
  for (;;) {
    if (passed(deadline)) return Error::message(std::string(kBodyTimeoutText));
    const DWORD rest = static_cast<DWORD>(remaining_ms(deadline).value_or(0));
    if (!set_dword_option(transfer.request, WINHTTP_OPTION_RECEIVE_TIMEOUT,
                          rest == 0 ? INFINITE : rest)) {
      return last_winhttp_error();
    }
    DWORD available = 0;
    if (!WinHttpQueryDataAvailable(transfer.request, &available)) {
      const DWORD code = GetLastError();
      if (passed(deadline)) return Error::message(std::string(kBodyTimeoutText));
      return winhttp_error(code);
    }
    if (available == 0) break;
    const size_t at = received.size();
    received.resize(at + available);
    DWORD read = 0;
    if (!WinHttpReadData(transfer.request, received.data() + at, available, &read)) {
      const DWORD code = GetLastError();
      if (passed(deadline)) return Error::message(std::string(kBodyTimeoutText));
      return winhttp_error(code);
    }
    received.resize(at + read);
  }
  return json_parse(received);
}

}  // namespace velka::platform
