// Test probe for the end-to-end tests in tests/e2e/signin_net and tests/e2e/vault: one endpoint
// call or credential-store operation per run, its outcome printed as one JSON line on standard
// output. Not part of the shell.
//
//   e2e_probe_signin_net mint-ticket TOKEN | client-session TICKET | refresh TOKEN | logout TOKEN
//   e2e_probe_signin_net vault-read | vault-write TEXT | vault-delete | vault-remove
//     (vault operations take optional SERVICE ACCOUNT after their argument; default vault_names())
//   e2e_probe_signin_net vault-kept TEXT GATE
//     (one store connection: writes TEXT and reads it back, creates GATE.ready, waits up to 60 s
//     for GATE to exist, then writes and reads again; prints both outcomes)
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/env.h"
#include "platform/os/file.h"
#include "platform/os/json.h"
#include "platform/vault/credential_store.h"
#include "shared-signin/src/net/signin_client.h"
#include "shared-signin/src/vault_entry.h"
#include "shared-signin/src/vault_names.h"

namespace velka::signin {
namespace {

using platform::Json;

// Wraps a call's result as {"ok": true, "value": ...} or {"ok": false, "error": NAME}. T is
// deduced from both the result and the describer, so a pair that doesn't match fails to compile.
template <typename T>
Json net_outcome(const NetResult<T>& result, Json (*describe)(const T&)) {
  Json out = platform::json_object();
  out["ok"] = result.ok();
  if (result.ok())
    out["value"] = describe(result.value());
  else
    out["error"] = std::string(net_error_name(result.error()));
  return out;
}

// The ticket becomes a bare JSON string through Json's implicit conversion, where the other two
// describers build objects.
Json describe_ticket(const std::string& ticket) {
  return ticket;
}
Json describe_session(const ClientSession& s) {
  Json out = platform::json_object();
  out["user_id"] = s.user_id;
  out["token"] = s.token;
  out["refresh_token"] = s.refresh_token;
  return out;
}
// Unlike a session, refreshed tokens carry no user_id, so a caller has to keep the one it already
// has.
Json describe_tokens(const RefreshedTokens& t) {
  Json out = platform::json_object();
  out["token"] = t.token;
  out["refresh_token"] = t.refresh_token;
  return out;
}

// Gives store errors the same ok/error shape as net_outcome, so a caller can parse either kind of
// operation alike. Usage errors and unknown operations take this path as well.
Json store_failure(const platform::Error& error) {
  Json out = platform::json_object();
  out["ok"] = false;
  out["error"] = error.text;
  return out;
}

// A write of `text` and a read of the entry, both over `store`.
Json write_and_read(const platform::CredentialStore& store, const VaultNames& names,
                    const std::string& text) {
  // The read below needs the opened entry, while the write takes the names. Opening first means
  // that a failure here returns before anything is written.
  auto entry = open_vault_entry(names);
  if (!entry) return store_failure(entry.error());
  if (auto written = write_vault_entry(store, names, text); !written)
    return store_failure(written.error());
  auto read = platform::read_credential(store, entry.value());
  if (!read) return store_failure(read.error());
  Json out = platform::json_object();
  out["ok"] = true;
  // A successful read can still find no entry. That becomes a JSON null with ok true, which is
  // different from a failed read.
  out["value"] = read.value() ? Json(*read.value()) : Json(nullptr);
  return out;
}

Json kept_connection(const std::vector<std::string>& args) {
  if (args.size() < 4) return store_failure(platform::Error::message("usage"));
  const VaultNames names = vault_names();
  // This one object serves both rounds. Making another for the second round would no longer
  // exercise a connection held across the pause.
  const platform::CredentialStore store;
  Json out = platform::json_object();
  out["ok"] = true;
  // The outer ok stays true even when a round fails, so a caller has to look at the ok inside
  // "first" and "second".
  out["first"] = write_and_read(store, names, args[2]);
  const std::filesystem::path gate(args[3]);
  std::error_code ignored;
  std::filesystem::path ready = gate;
  // The += appends to the file name without a separator: a gate of "dir/g" gives "dir/g.ready".
  // With /= the result would be a file inside a directory named g.
  ready += ".ready";
  if (platform::Result<platform::File> made = platform::create_file(ready); !made)
    return store_failure(made.error());
  const auto until = platform::monotonic_now() + std::chrono::seconds(60);
  // The error_code overload makes a failed check count as "not there yet" instead of throwing.
  // After 60 seconds the loop ends and the second round runs without the gate.
  while (!std::filesystem::exists(gate, ignored) && platform::monotonic_now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  out["second"] = write_and_read(store, names, args[2]);
  return out;
}

Json vault_operation(const std::string& op, const std::vector<std::string>& args) {
  if (op == "vault-kept") return kept_connection(args);
  VaultNames names = vault_names();
  // TEXT takes args[2] in vault-write, which moves the optional names one place on. "vault-read S
  // A" has 4 arguments (2 + 2) and "vault-write T S A" has 5 (3 + 2). A SERVICE without an ACCOUNT
  // is ignored and the default names stay.
  const std::size_t names_at = op == "vault-write" ? 3 : 2;
  if (args.size() >= names_at + 2) names = VaultNames{args[names_at], args[names_at + 1]};
  Json out = platform::json_object();
  out["ok"] = true;
  if (op == "vault-read") {
    auto entry = open_vault_entry(names);
    if (!entry) return store_failure(entry.error());
    auto text = platform::read_credential(entry.value());
    if (!text) return store_failure(text.error());
    out["value"] = text.value() ? Json(*text.value()) : Json(nullptr);
  } else if (op == "vault-write") {
    if (args.size() < 3) return store_failure(platform::Error::message("usage"));
    auto written = write_vault_entry(names, args[2]);
    if (!written) return store_failure(written.error());
  } else if (op == "vault-delete") {
    auto deleted = delete_vault_entry(names);
    if (!deleted) return store_failure(deleted.error());
  } else if (op == "vault-remove") {
    // Where vault-delete goes through delete_vault_entry and reports success alone, this calls
    // remove_credential on the opened entry and passes its answer on as "removed".
    auto entry = open_vault_entry(names);
    if (!entry) return store_failure(entry.error());
    auto removed = platform::remove_credential(entry.value());
    if (!removed) return store_failure(removed.error());
    out["removed"] = removed.value();
  } else {
    return store_failure(platform::Error::message("unknown operation"));
  }
  return out;
}

Json endpoint_operation(const std::string& op, const std::string& arg) {
  const platform::HttpClient client = signin_http_client();
  if (op == "mint-ticket") return net_outcome(mint_ticket(client, arg), describe_ticket);
  if (op == "client-session") return net_outcome(client_session(client, arg), describe_session);
  if (op == "refresh") return net_outcome(refresh_session(client, arg), describe_tokens);
  if (op == "logout") {
    // No result is taken from this call, so ok says only that it returned.
    logout_everywhere(client, arg);
    Json out = platform::json_object();
    out["ok"] = true;
    return out;
  }
  return store_failure(platform::Error::message("unknown operation"));
}

// Exits with 0 for an operation that failed too, since the outcome is in the JSON line. Only a
// missing operation gives 64.
int run() {
  const std::vector<std::string> args = platform::command_line_args();
  if (args.size() < 2) {
    platform::write_stderr_line("usage: e2e_probe_signin_net OPERATION [ARG]");
    return 64;
  }
  const std::string& op = args[1];
  const auto started = platform::monotonic_now();
  // rfind with position 0 can match only at the start, so this is a prefix test. A missing ARG
  // reaches the endpoint call as an empty string.
  Json out = op.rfind("vault-", 0) == 0
                 ? vault_operation(op, args)
                 : endpoint_operation(op, args.size() > 2 ? args[2] : std::string());
  // Added after the operation to whatever object it returned, failures included. For vault-kept
  // the time includes the wait for the gate.
  out["elapsed_ms"] =
      std::chrono::duration_cast<std::chrono::milliseconds>(platform::monotonic_now() - started)
          .count();
  platform::write_stdout_line(platform::json_write(out));
  return 0;
}

}  // namespace
}  // namespace velka::signin

int main() {
  return velka::signin::run();
}
