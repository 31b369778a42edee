// The blocking jobs behind the sign-in commands. Each runs to its end on the thread that calls
// it (a blocking-pool thread), takes the device lock of the record directory it is given, writes
// exactly one log line and hands back its result; the log line never carries a token or ticket.
#pragma once

#include <filesystem>
#include <string>

#include "shared-signin/src/signin_error.h"

namespace velka::signin {

// Access token -> ticket -> client session -> shared record. True, or "bad-token", "busy",
// "refused", "unavailable", "bad-reply", "no-vault".
SignInJobResult mint_job(std::filesystem::path record_dir, std::string access_token);
// The page's ticket -> client session -> shared record. True, or "bad-ticket" and the words of
// mint_job.
SignInJobResult adopt_job(std::filesystem::path record_dir, std::string ticket);
// Signs out everywhere: whether a record was stored and is now removed, or "busy", "no-vault".
SignInJobResult forget_job(std::filesystem::path record_dir);

}  // namespace velka::signin
