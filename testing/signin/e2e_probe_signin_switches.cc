// Stands in for main's first step: the sign-in switches. Without a switch it says so and ends,
// where main would go on to open the shell.
#include "platform/os/env.h"
#include "platform/os/file.h"
#include "src/signin/switches.h"

int main() {
  velka::signin::run_signin_switches(velka::platform::command_line_args());
  velka::platform::write_stdout_line("probe: no switch");
  return 0;
}
