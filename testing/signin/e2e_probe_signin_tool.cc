// Test plumbing for the end-to-end tests of the sign-in: sets up and inspects the credential
// entry, runs one sign-in job as the commands would, and holds the device lock on request. It
// never prints a token: tests pass the expected values in and get a comparison back.
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/vault/credential_store.h"
#include "shared-signin/src/device_lock.h"
#include "shared-signin/src/record_store.h"
#include "shared-signin/src/signin_context.h"
#include "shared-signin/src/vault_entry.h"
#include "src/signin/signin_jobs.h"

namespace {

using velka::platform::write_stdout_line;
namespace signin = velka::signin;

int usage() {
  velka::platform::write_stderr_line(
      "usage: e2e_probe_signin_tool vault-write TEXT | vault-delete | vault-equals TEXT | "
      "vault-load [TOKEN] | job mint|adopt DIR TEXT | job forget DIR | lock-hold DIR SECONDS");
  return 64;
}

// Prints one of three outcomes. "result false" is a job that ended without an error but answered
// false, so it must not be read as a failure.
void print_result(const signin::SignInJobResult& result) {
  if (result.ok()) {
    write_stdout_line(result.value() ? "result true" : "result false");
  } else {
    write_stdout_line("result error " + result.error());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The program name is left out here, so the sizes below count from the command: "vault-write
  // TEXT" has size 2.
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string& command = args[0];
  const signin::VaultNames names = signin::vault_names();

  if (command == "vault-write" && args.size() == 2) {
    auto written = signin::write_vault_entry(names, args[1]);
    // The error's details are dropped: the line says only "error", and the exit code repeats the
    // outcome.
    write_stdout_line(written ? "ok" : "error");
    return written ? 0 : 1;
  }
  if (command == "vault-delete" && args.size() == 1) {
    auto deleted = signin::delete_vault_entry(names);
    write_stdout_line(deleted ? "ok" : "error");
    return deleted ? 0 : 1;
  }
  if (command == "vault-equals" && args.size() == 2) {
    auto entry = signin::open_vault_entry(names);
    // An entry that cannot be opened ends the run with 1 and no output line. Once it is open, the
    // exit code is 0 and the line carries the outcome.
    if (!entry) return 1;
    auto text = velka::platform::read_credential(entry.value());
    if (!text) {
      write_stdout_line("error");
    } else if (!text.value()) {
      // "none" means that the read worked and found no entry, while "error" means that the read
      // itself failed.
      write_stdout_line("none");
    } else {
      write_stdout_line(*text.value() == args[1] ? "equal" : "differs");
    }
    return 0;
  }
  if (command == "vault-load" && (args.size() == 1 || args.size() == 2)) {
    signin::SignInContext context = signin::make_signin_context(".");
    auto stored = signin::load_shared_record(context);
    if (!stored) {
      write_stdout_line("error");
    } else if (!stored.value()) {
      write_stdout_line("no-record");
    } else {
      const signin::SharedRecord& record = *stored.value();
      std::string line = "record " + record.user_id() + " " + std::to_string(record.updated_at());
      // The token suffix appears only when a TOKEN was given, so a caller that compares whole
      // lines must expect a different line with and without it.
      if (args.size() == 2)
        line += record.refresh_token() == args[1] ? " token=same" : " token=other";
      write_stdout_line(line);
    }
    return 0;
  }
  // Three arguments are enough for "job forget DIR", but mint and adopt also need TEXT, so each
  // branch checks its own count again.
  if (command == "job" && args.size() >= 3) {
    const std::string& job = args[1];
    if (job == "mint" && args.size() == 4) {
      print_result(signin::mint_job(args[2], args[3]));
    } else if (job == "adopt" && args.size() == 4) {
      print_result(signin::adopt_job(args[2], args[3]));
    } else if (job == "forget" && args.size() == 3) {
      print_result(signin::forget_job(args[2]));
    } else {
      return usage();
    }
    // A job that ran exits with 0 even if it reported an error, so the test has to read the result
    // line.
    return 0;
  }
  if (command == "lock-hold" && args.size() == 3) {
    // If the lock is not obtained, the run prints "busy" and exits with 1 without sleeping.
    auto lock = signin::acquire_device_lock(args[1], signin::kSignInLockWait);
    if (!lock) {
      write_stdout_line("busy");
      return 1;
    }
    // Printed only once the lock is held, so a test that waits for this line knows that its next
    // step will meet a taken lock.
    write_stdout_line("held");
    // atol gives 0 for text that is not a number, and the lock is then released at once.
    velka::platform::sleep_for(std::chrono::milliseconds(std::atol(args[2].c_str()) * 1000));
    // The explicit release comes before the last line, so "released" is printed after the lock was
    // given up and not before.
    lock->release();
    write_stdout_line("released");
    return 0;
  }
  return usage();
}
