// Reading the shared record from its credential entry.
#pragma once

#include <optional>

#include "platform/os/result.h"
#include "shared-signin/src/shared_record.h"
#include "shared-signin/src/signin_context.h"

namespace velka::signin {

// The stored record; none when no entry exists or the stored text is not a valid record (such an
// entry is left untouched); an error with the store's text when the store fails.
platform::Result<std::optional<SharedRecord>> load_shared_record(const SignInContext& context);

// The record held by stored text, none when the text is not a valid record.
std::optional<SharedRecord> shared_record_from_text(std::string_view text);

}  // namespace velka::signin
