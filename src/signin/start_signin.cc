#include "src/signin/start_signin.h"

#include <utility>

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/session_url.h"
#include "shared-signin/src/net/signin_client.h"
#include "shared-signin/src/record_dir.h"
#include "shared-signin/src/record_store.h"
#include "shared-signin/src/shared_record.h"
#include "shared-signin/src/signed_out_marker.h"
#include "shared-signin/src/signin_context.h"
#include "shared-signin/src/url/safe_next_path.h"
#include "shared-signin/src/vault_entry.h"
#include "src/signin/last_seen_signed_out.h"
#include "src/signin/signin_enabled.h"
#include "src/signin/signin_log.h"
#include "src/signin/signin_texts.h"

namespace velka::signin {

using platform::Result;
using platform::unexpected;

namespace {

// A failed refresh or ticket request: a refusal also ends the stored record, since the platform
// will not take its token again. The record is left alone once the lock is another process's.
OwnSignInReason refused_or_offline(const SignInContext& context, DeviceLockGuard& lock,
                                   NetError error) {
  if (error != NetError::kUnauthorized) return OwnSignInReason::kOffline;
  if (!lock.still_own()) return OwnSignInReason::kBusy;
  (void)delete_vault_entry(context.store, context.vault);
  return OwnSignInReason::kRefused;
}

// The steps under the device lock: read, refresh, store the rotated record, ask for a ticket.
// Before each change of the record the lock is tested again: after a slow request it may be
// another process's, and a write then could undo that process's sign-out.
Result<std::string, OwnSignInReason> hand_off_under_lock(const SignInContext& context,
                                                         DeviceLockGuard& lock,
                                                         const std::string& start_address) {
  auto stored = load_shared_record(context);
  if (!stored) return unexpected(OwnSignInReason::kNoVault);
  if (!stored.value()) return unexpected(OwnSignInReason::kNoRecord);
  const SharedRecord& record = *stored.value();

  auto refreshed = refresh_session(context.http, record.refresh_token());
  if (!refreshed) return unexpected(refused_or_offline(context, lock, refreshed.error()));

  // The user stays; the refresh token is the new one.
  auto rotated = SharedRecord::create(record.user_id(), refreshed->refresh_token);
  if (!rotated) return unexpected(OwnSignInReason::kNoVault);
  if (!lock.still_own()) return unexpected(OwnSignInReason::kBusy);
  if (!write_vault_entry(context.store, context.vault, rotated->to_json())) {
    return unexpected(OwnSignInReason::kNoVault);
  }

  // The access token serves this one request and is dropped with `refreshed`.
  auto ticket = mint_ticket(context.http, refreshed->token);
  if (!ticket) return unexpected(refused_or_offline(context, lock, ticket.error()));
  return session_url(ticket.value(), safe_next_path(start_address));
}

void log_outcome(const Result<std::string, OwnSignInReason>& outcome) {
  if (outcome) {
    log_signin(kLogStartHandOff);
    return;
  }
  std::string message(kLogStartOwnSignIn);
  message += own_signin_reason_word(outcome.error());
  message += ')';
  log_signin(message);
}

}  // namespace

std::string_view own_signin_reason_word(OwnSignInReason reason) {
  switch (reason) {
    case OwnSignInReason::kNoRecord:
      return kReasonNoRecord;
    case OwnSignInReason::kRefused:
      return kReasonRefused;
    case OwnSignInReason::kOffline:
      return kReasonOffline;
    case OwnSignInReason::kBusy:
      return kReasonBusy;
    case OwnSignInReason::kNoVault:
      return kReasonNoVault;
  }
  return kReasonNoRecord;
}

std::optional<std::string> start_signin(const std::string& start_address) {
  if (!shared_signin_enabled()) {
    log_signin(kLogStartOff);
    return std::nullopt;
  }
  Result<std::string, OwnSignInReason> outcome = unexpected(OwnSignInReason::kBusy);
  {
    SignInContext context = make_signin_context(record_dir());
    // Before the lock: a sign-out made in another shell before this start is not a new one.
    last_seen_signed_out_at.store(read_signed_out_at(context.record_dir));
    auto lock = acquire_device_lock(context.record_dir, context.lock_wait);
    if (lock) {
      outcome = hand_off_under_lock(context, lock.value(), start_address);
      lock->release();
    }
  }
  log_outcome(outcome);
  if (!outcome) return std::nullopt;
  return std::move(outcome).value();
}

}  // namespace velka::signin
