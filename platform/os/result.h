// Failures carried as values: a Result<T> holds either a T or an Error with the system's display
// text, a Result<T, E> a T or an E. Nothing in the shell throws across a module line.
#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <variant>

namespace velka::platform {

struct Error {
  std::string text;  // what a user or a page is shown
  int code = 0;      // errno on POSIX, GetLastError() on Windows; 0 when none applies

  static Error from_errno(int err);  // "No such file or directory (os error 2)"
#ifdef _WIN32
  static Error from_win32(unsigned long err);  // FormatMessageW's text and " (os error N)"
  static Error last_win32();                   // from_win32(GetLastError())
#endif
  static Error message(std::string text) {
    return Error{std::move(text), 0};
  }

  bool already_exists() const;  // EEXIST; ERROR_FILE_EXISTS (80) or ERROR_ALREADY_EXISTS (183)
  bool not_found() const;       // ENOENT; ERROR_FILE_NOT_FOUND (2) or ERROR_PATH_NOT_FOUND (3)
};

// A failure of a type other than Error, for operations whose failures are words (a sign-in's
// SignInError, the device lock's LockError) rather than system errors. It is spelled out at the
// return, unexpected(LockError{...}), so that a failure never passes for a value by conversion.
template <typename E>
struct Unexpected {
  E error;
};

template <typename E>
Unexpected<E> unexpected(E error) {
  return Unexpected<E>{std::move(error)};
}

template <typename T, typename E = Error>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(E error) requires std::same_as<E, Error> : v_(std::in_place_index<1>, std::move(error)) {}
  Result(Unexpected<E> failure) : v_(std::in_place_index<1>, std::move(failure.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const E& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, E> v_;
};

template <typename E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) requires std::same_as<E, Error> : error_(std::move(error)), ok_(false) {}
  Result(Unexpected<E> failure) : error_(std::move(failure.error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const E& error() const { return error_; }

 private:
  E error_;
  bool ok_ = true;
};

}  // namespace velka::platform
