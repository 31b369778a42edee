#include "src/main/signin_hooks.h"

#ifdef VELKA_WITH_SIGNIN
#include "src/signin/signed_out_watcher.h"
#include "src/signin/start_signin.h"
#include "src/signin/switches.h"
#endif

namespace velka::shell {

void run_signin_switches(const std::vector<std::string>& args) {
#ifdef VELKA_WITH_SIGNIN
  signin::run_signin_switches(args);
#else
  (void)args;
#endif
}

// Without the sign-in the window opens at the start address and the page runs its own sign-in.
std::optional<std::string> start_signin(const std::string& start_address) {
#ifdef VELKA_WITH_SIGNIN
  return signin::start_signin(start_address);
#else
  (void)start_address;
  return std::nullopt;
#endif
}

void start_signed_out_watch(const platform::ShellWindow& main_window,
                            const std::string& start_address) {
#ifdef VELKA_WITH_SIGNIN
  signin::start_signed_out_watch(main_window, start_address);
#else
  (void)main_window;
  (void)start_address;
#endif
}

}  // namespace velka::shell
