// The failure of a sign-in job or of the sign-out, and the result a job hands back.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "shared-signin/src/net/net_error.h"

namespace velka::signin {

class SignInError {
 public:
  enum class Kind { kBusy, kRefused, kNoVault, kOther };

  static SignInError busy() { return SignInError(Kind::kBusy, {}); }
  static SignInError refused() { return SignInError(Kind::kRefused, {}); }
  static SignInError no_vault() { return SignInError(Kind::kNoVault, {}); }
  // One of the fixed texts of signin_words.h ("bad-token", "unavailable", ...).
  static SignInError other(std::string_view text) { return SignInError(Kind::kOther, text); }
  // Unauthorized is "refused", Unavailable "unavailable", BadReply "bad-reply".
  static SignInError from_net_error(NetError error);

  Kind kind() const { return kind_; }
  // The display text: "busy", "refused", "no-vault" or the text of Other.
  std::string_view word() const;

  bool operator==(const SignInError&) const = default;

 private:
  SignInError(Kind kind, std::string_view text) : kind_(kind), text_(text) {}
  Kind kind_;
  std::string text_;
};

// What a job hands back: a boolean, or the word of its failure.
class SignInJobResult {
 public:
  static SignInJobResult success(bool value) { return SignInJobResult(value); }
  static SignInJobResult failure(const SignInError& error) {
    return SignInJobResult(std::string(error.word()));
  }

  bool ok() const { return result_.index() == 0; }
  bool value() const { return std::get<0>(result_); }
  const std::string& error() const { return std::get<1>(result_); }

  bool operator==(const SignInJobResult&) const = default;

 private:
  explicit SignInJobResult(bool value) : result_(value) {}
  explicit SignInJobResult(std::string word) : result_(std::move(word)) {}
  std::variant<bool, std::string> result_;
};

}  // namespace velka::signin
