#include "src/main/signin_hooks.h"

#ifdef VELKA_HAVE_VELKA_SIGNIN
#include "src/signin/start_signin.h"
#include "src/signin/switches.h"
#endif
#ifdef VELKA_HAVE_SIGNIN_COMMANDS
#include "src/main/own_page.h"
#include "src/main/panel_url.h"
#include "src/signin/signed_out_watcher.h"
#include "src/signin/signin_commands.h"
#endif

namespace velka::shell {

#ifdef VELKA_HAVE_SIGNIN_COMMANDS
namespace {

// What the sign-in uses of the shell core.
signin::ShellSide shell_side() {
  return signin::ShellSide{is_own_page, PANEL_URL};
}

}  // namespace
#endif

void run_signin_switches(const std::vector<std::string>& args) {
#ifdef VELKA_HAVE_VELKA_SIGNIN
  signin::run_signin_switches(args);
#else
  (void)args;
#endif
}

// Without the sign-in the window opens at the start address and the page runs its own sign-in.
std::optional<std::string> start_signin(const std::string& start_address) {
#ifdef VELKA_HAVE_VELKA_SIGNIN
  return signin::start_signin(start_address);
#else
  (void)start_address;
  return std::nullopt;
#endif
}

void start_signed_out_watch(const platform::ShellWindow& main_window,
                            const std::string& start_address) {
#ifdef VELKA_HAVE_SIGNIN_COMMANDS
  signin::start_signed_out_watch(main_window, start_address);
#else
  (void)main_window;
  (void)start_address;
#endif
}

bool dispatch_signin_command(CommandId id, platform::CommandCall& call) {
#ifdef VELKA_HAVE_SIGNIN_COMMANDS
  switch (id) {
    case CommandId::kSigninState:
      call.responder.respond(signin::signin_state(call, shell_side()));
      return true;
    case CommandId::kSigninMint:
      signin::spawn_signin_mint(call, shell_side());
      return true;
    case CommandId::kSigninShare:
      signin::spawn_signin_share(call, shell_side());
      return true;
    case CommandId::kSigninForget:
      signin::spawn_signin_forget(call);
      return true;
    case CommandId::kSigninForgetHere:
      signin::spawn_signin_forget_here(call, shell_side());
      return true;
    default:
      return false;
  }
#else
  (void)id;
  (void)call;
  return false;
#endif
}

}  // namespace velka::shell
