// The basic URL parser: the Standard's state machine, run over bytes of well-formed UTF-8. Every
// delimiter the states look for is ASCII, and bytes above 0x7F are always percent-encoded, so
// working on bytes gives the same result as working on code points.
#include <cstddef>
#include <utility>

#include "platform/url/host.h"
#include "platform/url/percent_encode.h"
#include "platform/url/url.h"
#include "platform/url/url_errors.h"
#include "platform/url/url_syntax.h"

namespace velka::platform {
namespace {

using url_detail::ascii_lower;
using url_detail::is_ascii_alpha;
using url_detail::is_ascii_digit;
using url_detail::is_double_dot_segment;
using url_detail::is_normalized_windows_drive_letter;
using url_detail::is_single_dot_segment;
using url_detail::is_special_scheme;
using url_detail::is_windows_drive_letter;
using url_detail::prepare_input;
using url_detail::starts_with_windows_drive_letter;

constexpr int kEof = -1;

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

class BasicUrlParser {
 public:
  BasicUrlParser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

  Result<Url> run() {
    const auto n = static_cast<ptrdiff_t>(input_.size());
    for (;;) {
      const int c = p_ < n ? static_cast<unsigned char>(input_[static_cast<size_t>(p_)]) : kEof;
      if (!step(c)) return std::move(error_);
      if (p_ >= n) break;
      ++p_;
    }
    return std::move(url_);
  }

 private:
  bool fail(std::string_view text) {
    error_ = Error::message(std::string(text));
    return false;
  }

  bool remaining_starts_with(std::string_view s) const {
    const auto next = static_cast<size_t>(p_ + 1);
    return next <= input_.size() && std::string_view(input_).substr(next).starts_with(s);
  }

  std::string_view rest_from_pointer() const {
    return std::string_view(input_).substr(static_cast<size_t>(p_));
  }

  void set_scheme(std::string scheme) {
    url_.scheme = std::move(scheme);
    special_ = is_special_scheme(url_.scheme);
  }

  // Where the run that starts with the byte at the pointer ends: at the next byte of `stops`
  // after it. The run always holds at least that first byte.
  size_t run_end(const char* stops) const {
    const size_t end = input_.find_first_of(stops, static_cast<size_t>(p_) + 1);
    return end == std::string::npos ? input_.size() : end;
  }

  // Appends the bytes from the pointer up to `end` and leaves the pointer on the last of them.
  void append_run_to_buffer(size_t end) {
    const auto start = static_cast<size_t>(p_);
    buffer_.append(input_, start, end - start);
    p_ = static_cast<ptrdiff_t>(end) - 1;
  }

  bool is_terminator(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (special_ && c == '\\');
  }

  void shorten_path() {
    if (url_.scheme == "file" && url_.path.size() == 1 &&
        is_normalized_windows_drive_letter(url_.path[0])) {
      return;
    }
    if (!url_.path.empty()) url_.path.pop_back();
  }

  void copy_base_authority() {
    url_.username = base_->username;
    url_.password = base_->password;
    url_.host = base_->host;
    url_.port = base_->port;
  }

  bool step(int c) {
    switch (state_) {
      case State::kSchemeStart:
        return scheme_start_state(c);
      case State::kScheme:
        return scheme_state(c);
      case State::kNoScheme:
        return no_scheme_state(c);
      case State::kSpecialRelativeOrAuthority:
        return special_relative_or_authority_state(c);
      case State::kPathOrAuthority:
        return path_or_authority_state(c);
      case State::kRelative:
        return relative_state(c);
      case State::kRelativeSlash:
        return relative_slash_state(c);
      case State::kSpecialAuthoritySlashes:
        return special_authority_slashes_state(c);
      case State::kSpecialAuthorityIgnoreSlashes:
        return special_authority_ignore_slashes_state(c);
      case State::kAuthority:
        return authority_state(c);
      case State::kHost:
        return host_state(c);
      case State::kPort:
        return port_state(c);
      case State::kFile:
        return file_state(c);
      case State::kFileSlash:
        return file_slash_state(c);
      case State::kFileHost:
        return file_host_state(c);
      case State::kPathStart:
        return path_start_state(c);
      case State::kPath:
        return path_state(c);
      case State::kOpaquePath:
        return opaque_path_state(c);
      case State::kQuery:
        return query_state(c);
      case State::kFragment:
        return fragment_state(c);
    }
    return true;
  }

  bool scheme_start_state(int c) {
    if (is_ascii_alpha(c)) {
      buffer_.push_back(ascii_lower(c));
      state_ = State::kScheme;
    } else {
      state_ = State::kNoScheme;
      --p_;
    }
    return true;
  }

  bool scheme_state(int c) {
    if (is_ascii_alpha(c) || is_ascii_digit(c) || c == '+' || c == '-' || c == '.') {
      buffer_.push_back(ascii_lower(c));
      return true;
    }
    if (c != ':') {
      // No scheme after all: read the whole input again as a relative reference.
      buffer_.clear();
      state_ = State::kNoScheme;
      p_ = -1;
      return true;
    }
    set_scheme(std::exchange(buffer_, std::string()));
    if (url_.scheme == "file") {
      state_ = State::kFile;
    } else if (special_ && base_ != nullptr && base_->scheme == url_.scheme) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (special_) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (remaining_starts_with("/")) {
      state_ = State::kPathOrAuthority;
      ++p_;
    } else {
      url_.has_opaque_path = true;
      state_ = State::kOpaquePath;
    }
    return true;
  }

  bool no_scheme_state(int c) {
    if (base_ == nullptr || (base_->has_opaque_path && c != '#')) {
      return fail(kUrlMissingSchemeNonRelative);
    }
    if (base_->has_opaque_path) {
      set_scheme(base_->scheme);
      url_.has_opaque_path = true;
      url_.opaque_path = base_->opaque_path;
      url_.query = base_->query;
      url_.fragment.emplace();
      state_ = State::kFragment;
    } else {
      state_ = base_->scheme == "file" ? State::kFile : State::kRelative;
      --p_;
    }
    return true;
  }

  bool special_relative_or_authority_state(int c) {
    if (c == '/' && remaining_starts_with("/")) {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
      ++p_;
    } else {
      state_ = State::kRelative;
      --p_;
    }
    return true;
  }

  bool path_or_authority_state(int c) {
    if (c == '/') {
      state_ = State::kAuthority;
    } else {
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  bool relative_state(int c) {
    set_scheme(base_->scheme);
    if (c == '/' || (special_ && c == '\\')) {
      state_ = State::kRelativeSlash;
      return true;
    }
    copy_base_authority();
    url_.path = base_->path;
    url_.query = base_->query;
    if (c == '?') {
      url_.query.emplace();
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::kFragment;
    } else if (c != kEof) {
      url_.query.reset();
      shorten_path();
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  bool relative_slash_state(int c) {
    if (special_ && (c == '/' || c == '\\')) {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
    } else if (c == '/') {
      state_ = State::kAuthority;
    } else {
      copy_base_authority();
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  bool special_authority_slashes_state(int c) {
    state_ = State::kSpecialAuthorityIgnoreSlashes;
    if (c == '/' && remaining_starts_with("/")) {
      ++p_;
    } else {
      --p_;
    }
    return true;
  }

  bool special_authority_ignore_slashes_state(int c) {
    if (c != '/' && c != '\\') {
      state_ = State::kAuthority;
      --p_;
    }
    return true;
  }

  bool authority_state(int c) {
    if (c == '@') {
      if (at_sign_seen_) buffer_.insert(0, "%40");
      at_sign_seen_ = true;
      std::string_view credentials = buffer_;
      if (!password_token_seen_) {
        const size_t colon = credentials.find(':');
        percent_encode_append(url_.username, credentials.substr(0, colon),
                              PercentEncodeSet::kUserinfo);
        if (colon == std::string_view::npos) {
          credentials = {};
        } else {
          password_token_seen_ = true;
          credentials.remove_prefix(colon + 1);
        }
      }
      percent_encode_append(url_.password, credentials, PercentEncodeSet::kUserinfo);
      buffer_.clear();
    } else if (is_terminator(c)) {
      if (at_sign_seen_ && buffer_.empty()) return fail(kUrlHostMissing);
      p_ -= static_cast<ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::kHost;
    } else {
      append_run_to_buffer(run_end(special_ ? "@/?#\\" : "@/?#"));
    }
    return true;
  }

  bool set_host_from_buffer() {
    Result<Host> host = host_parse(buffer_, !special_);
    if (!host) {
      error_ = host.error();
      return false;
    }
    url_.host = std::move(*host);
    buffer_.clear();
    return true;
  }

  bool host_state(int c) {
    if (c == ':' && !inside_brackets_) {
      if (buffer_.empty()) return fail(kUrlHostMissing);
      if (!set_host_from_buffer()) return false;
      state_ = State::kPort;
    } else if (is_terminator(c)) {
      --p_;
      if (special_ && buffer_.empty()) return fail(kUrlHostMissing);
      if (!set_host_from_buffer()) return false;
      state_ = State::kPathStart;
    } else if (c == '[' || c == ']') {
      inside_brackets_ = c == '[';
      buffer_.push_back(static_cast<char>(c));
    } else {
      append_run_to_buffer(run_end(special_ ? ":[]/?#\\" : ":[]/?#"));
    }
    return true;
  }

  bool port_state(int c) {
    if (is_ascii_digit(c)) {
      buffer_.push_back(static_cast<char>(c));
      return true;
    }
    if (!is_terminator(c)) return fail(kUrlPortInvalid);
    if (!buffer_.empty()) {
      uint32_t port = 0;
      for (char digit : buffer_) {
        port = port * 10 + static_cast<uint32_t>(digit - '0');
        if (port > 0xFFFF) return fail(kUrlPortOutOfRange);
      }
      if (default_port(url_.scheme) == port) {
        url_.port.reset();
      } else {
        url_.port = static_cast<uint16_t>(port);
      }
      buffer_.clear();
    }
    state_ = State::kPathStart;
    --p_;
    return true;
  }

  bool file_state(int c) {
    set_scheme("file");
    url_.host = Host{};
    if (c == '/' || c == '\\') {
      state_ = State::kFileSlash;
    } else if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      url_.path = base_->path;
      url_.query = base_->query;
      if (c == '?') {
        url_.query.emplace();
        state_ = State::kQuery;
      } else if (c == '#') {
        url_.fragment.emplace();
        state_ = State::kFragment;
      } else if (c != kEof) {
        url_.query.reset();
        if (!starts_with_windows_drive_letter(rest_from_pointer())) {
          shorten_path();
        } else {
          url_.path.clear();
        }
        state_ = State::kPath;
        --p_;
      }
    } else {
      state_ = State::kPath;
      --p_;
    }
    return true;
  }

  bool file_slash_state(int c) {
    if (c == '/' || c == '\\') {
      state_ = State::kFileHost;
      return true;
    }
    if (base_ != nullptr && base_->scheme == "file") {
      url_.host = base_->host;
      if (!starts_with_windows_drive_letter(rest_from_pointer()) && !base_->path.empty() &&
          is_normalized_windows_drive_letter(base_->path[0])) {
        url_.path.push_back(base_->path[0]);
      }
    }
    state_ = State::kPath;
    --p_;
    return true;
  }

  bool file_host_state(int c) {
    if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
      buffer_.push_back(static_cast<char>(c));
      return true;
    }
    --p_;
    if (is_windows_drive_letter(buffer_)) {
      // "file://C:/x": the drive letter is the first path segment, not a host; the path state
      // takes it over from the buffer.
      state_ = State::kPath;
    } else if (buffer_.empty()) {
      url_.host = Host{};
      state_ = State::kPathStart;
    } else {
      if (!set_host_from_buffer()) return false;
      if (url_.host->text == "localhost") url_.host = Host{};
      state_ = State::kPathStart;
    }
    return true;
  }

  bool path_start_state(int c) {
    if (special_) {
      state_ = State::kPath;
      if (c != '/' && c != '\\') --p_;
    } else if (c == '?') {
      url_.query.emplace();
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::kFragment;
    } else if (c != kEof) {
      state_ = State::kPath;
      if (c != '/') --p_;
    }
    return true;
  }

  bool path_state(int c) {
    const bool slash = c == '/' || (special_ && c == '\\');
    if (!slash && c != kEof && c != '?' && c != '#') {
      // Take the whole run up to the next delimiter at once.
      size_t end = static_cast<size_t>(p_);
      while (end < input_.size()) {
        const char d = input_[end];
        if (d == '/' || d == '?' || d == '#' || (special_ && d == '\\')) break;
        ++end;
      }
      const size_t start = static_cast<size_t>(p_);
      percent_encode_append(buffer_, std::string_view(input_).substr(start, end - start),
                            PercentEncodeSet::kPath);
      p_ = static_cast<ptrdiff_t>(end) - 1;
      return true;
    }
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      if (!slash) url_.path.emplace_back();
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) url_.path.emplace_back();
    } else {
      if (url_.scheme == "file" && url_.path.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path.push_back(std::move(buffer_));
    }
    buffer_.clear();
    if (c == '?') {
      url_.query.emplace();
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::kFragment;
    }
    return true;
  }

  bool opaque_path_state(int c) {
    if (c == '?') {
      url_.query.emplace();
      state_ = State::kQuery;
    } else if (c == '#') {
      url_.fragment.emplace();
      state_ = State::kFragment;
    } else if (c == ' ') {
      // A space just before the query or fragment is encoded, so that the serialization
      // cannot end in a space that a re-parse would cut.
      url_.opaque_path += remaining_starts_with("?") || remaining_starts_with("#") ? "%20" : " ";
    } else if (c != kEof) {
      size_t end = static_cast<size_t>(p_);
      while (end < input_.size() && input_[end] != '?' && input_[end] != '#' &&
             input_[end] != ' ') {
        ++end;
      }
      const size_t start = static_cast<size_t>(p_);
      percent_encode_append(url_.opaque_path, std::string_view(input_).substr(start, end - start),
                            PercentEncodeSet::kC0Control);
      p_ = static_cast<ptrdiff_t>(end) - 1;
    }
    return true;
  }

  bool query_state(int c) {
    if (c != '#' && c != kEof) {
      const size_t start = static_cast<size_t>(p_);
      size_t end = input_.find('#', start);
      if (end == std::string::npos) end = input_.size();
      buffer_.append(input_, start, end - start);
      p_ = static_cast<ptrdiff_t>(end) - 1;
      return true;
    }
    percent_encode_append(*url_.query, buffer_,
                          special_ ? PercentEncodeSet::kSpecialQuery : PercentEncodeSet::kQuery);
    buffer_.clear();
    if (c == '#') {
      url_.fragment.emplace();
      state_ = State::kFragment;
    }
    return true;
  }

  bool fragment_state(int c) {
    if (c != kEof) {
      const size_t start = static_cast<size_t>(p_);
      percent_encode_append(*url_.fragment, std::string_view(input_).substr(start),
                            PercentEncodeSet::kFragment);
      p_ = static_cast<ptrdiff_t>(input_.size()) - 1;
    }
    return true;
  }

  const std::string input_;
  const Url* const base_;
  Url url_;
  Error error_;
  State state_ = State::kSchemeStart;
  std::string buffer_;
  bool special_ = false;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  ptrdiff_t p_ = 0;
};

}  // namespace

bool url_is_special(const Url& url) {
  return is_special_scheme(url.scheme);
}

std::optional<uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

Result<Url> url_parse(std::string_view input, const Url* base) {
  return BasicUrlParser(prepare_input(input), base).run();
}

}  // namespace velka::platform
