// Stands in for a Windows installer in the Wine tests of the installer launch: it writes its
// arguments, one a line, to the file named by VELKA_LAUNCH_PROBE_RECORD, so that a test sees
// exactly what the installer was given.
#include <string>

#include "platform/os/env.h"
#include "platform/os/file.h"

int main() {
  const velka::platform::EnvVar record = velka::platform::get_env_var("VELKA_LAUNCH_PROBE_RECORD");
  if (!record.is_text()) return 2;
  const auto args = velka::platform::command_line_args();
  std::string lines;
  for (size_t i = 1; i < args.size(); ++i) lines += args[i] + "\n";
  auto file = velka::platform::create_file(record.os_path());
  if (!file || !velka::platform::write_bytes(*file, lines)) return 3;
  return 0;
}
