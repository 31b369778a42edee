#include "shared-signin/src/net/sign_out_everywhere.h"

#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/net/signin_client.h"
#include "shared-signin/src/record_store.h"
#include "shared-signin/src/signed_out_marker.h"
#include "shared-signin/src/vault_entry.h"

namespace velka::signin {

using platform::Result;
using platform::unexpected;

Result<bool, SignInError> sign_out_everywhere(SignInContext& context) {
  auto lock = acquire_device_lock(context.record_dir, context.lock_wait);
  if (!lock) return unexpected(SignInError::busy());

  auto stored = load_shared_record(context);
  if (!stored) return unexpected(SignInError::no_vault());
  const bool had_record = stored.value().has_value();
  if (had_record) {
    // Best effort: whatever the platform answers, this machine signs out.
    logout_everywhere(context.http, stored.value()->refresh_token());
  }
  // A slow store or logout may have outlasted the lock: once another process has it, this
  // sign-out changes nothing.
  if (!lock->still_own()) return unexpected(SignInError::busy());
  if (!delete_vault_entry(context.store, context.vault)) return unexpected(SignInError::no_vault());
  write_signed_out_at(context.record_dir);
  // The lock is released as `lock` ends, after the marker is written.
  return had_record;
}

}  // namespace velka::signin
