// Failures carried as values: a Result<T> holds either a T or an Error with the system's display
// text. Nothing in the shell throws across a module line.
#pragma once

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

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)), ok_(false) {}

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool ok_ = true;
};

}  // namespace velka::platform
