#include "src/signin/signin_jobs.h"

#include <optional>
#include <utility>

#include "platform/os/text.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/sign_out_everywhere.h"
#include "shared-signin/src/net/signin_client.h"
#include "shared-signin/src/shared_record.h"
#include "shared-signin/src/signin_context.h"
#include "shared-signin/src/signin_words.h"
#include "shared-signin/src/vault_entry.h"
#include "src/signin/signin_log.h"
#include "src/signin/signin_texts.h"

namespace velka::signin {

using platform::Result;
using platform::unexpected;

namespace {

bool is_blank(std::string_view text) {
  // Page text is UTF-8; anything else is no token either way and goes to the platform to refuse.
  return platform::is_valid_utf8(text) && platform::trim_unicode_white_space(text).empty();
}

// Steps shared by mint and adopt once a ticket is in hand: the client session, the record, the
// write. The caller holds the device lock as `lock`.
std::optional<SignInError> store_session_of(SignInContext& context, DeviceLockGuard& lock,
                                            std::string_view ticket) {
  auto session = client_session(context.http, ticket);
  if (!session) return SignInError::from_net_error(session.error());
  // The session's access token is of no use here and is dropped with the session.
  auto record = SharedRecord::create(session->user_id, session->refresh_token);
  if (!record) return SignInError::no_vault();
  // After slow requests the lock may be another process's by now (one that judged it stale):
  // a write then could undo that process's sign-out.
  if (!lock.still_own()) return SignInError::busy();
  if (!write_vault_entry(context.store, context.vault, record->to_json())) {
    return SignInError::no_vault();
  }
  return std::nullopt;
}

// Takes the lock, runs `work` with it, releases the lock, and turns the outcome into the job
// result.
template <typename Work>
SignInJobResult under_device_lock(SignInContext& context, Work work) {
  auto lock = acquire_device_lock(context.record_dir, context.lock_wait);
  if (!lock) return SignInJobResult::failure(SignInError::busy());
  std::optional<SignInError> failure = work(lock.value());
  lock->release();
  return failure ? SignInJobResult::failure(*failure) : SignInJobResult::success(true);
}

void log_write_outcome(const SignInJobResult& result, std::string_view written,
                       std::string_view failed_prefix) {
  if (result.ok()) {
    log_signin(written);
  } else {
    log_signin(std::string(failed_prefix) + result.error());
  }
}

}  // namespace

SignInJobResult mint_job(std::filesystem::path record_dir, std::string access_token) {
  std::optional<SignInJobResult> result;
  {
    SignInContext context = make_signin_context(std::move(record_dir));
    if (is_blank(access_token)) {
      result = SignInJobResult::failure(SignInError::other(kWordBadToken));
    } else {
      result = under_device_lock(context, [&](DeviceLockGuard& lock) -> std::optional<SignInError> {
        // The token goes out exactly as the page gave it.
        auto ticket = mint_ticket(context.http, access_token);
        if (!ticket) return SignInError::from_net_error(ticket.error());
        return store_session_of(context, lock, ticket.value());
      });
    }
    access_token.clear();
  }
  log_write_outcome(*result, kLogMintWritten, kLogMintFailed);
  return *result;
}

SignInJobResult adopt_job(std::filesystem::path record_dir, std::string ticket) {
  std::optional<SignInJobResult> result;
  {
    SignInContext context = make_signin_context(std::move(record_dir));
    if (is_blank(ticket)) {
      result = SignInJobResult::failure(SignInError::other(kWordBadTicket));
    } else {
      result = under_device_lock(
          context, [&](DeviceLockGuard& lock) { return store_session_of(context, lock, ticket); });
    }
    ticket.clear();
  }
  log_write_outcome(*result, kLogAdoptWritten, kLogAdoptFailed);
  return *result;
}

SignInJobResult forget_job(std::filesystem::path record_dir) {
  Result<bool, SignInError> outcome = unexpected(SignInError::busy());
  {
    SignInContext context = make_signin_context(std::move(record_dir));
    outcome = sign_out_everywhere(context);
  }
  if (!outcome) {
    log_signin(std::string(kLogForgetFailed) + std::string(outcome.error().word()));
    return SignInJobResult::failure(outcome.error());
  }
  log_signin(outcome.value() ? kLogForgetRemoved : kLogForgetNoRecord);
  return SignInJobResult::success(outcome.value());
}

}  // namespace velka::signin
