// Reaches the shell core's parts that need no window, for the tests of the Windows build under
// Wine: the title, the installer language read through `reg`, the speech probe, and the
// launch of a verified installer.
#include <string>
#include <vector>

#include "config/shell_config.h"
#include "platform/os/env.h"
#include "platform/os/file.h"
#include "src/main/base/app_title.h"
#include "src/main/base/installer_language.h"
#include "src/main/speech/speech.h"
#include "src/main/updater/installer_launch.h"
#include "src/main/updater/update_commands.h"

namespace {

using velka::platform::write_stdout_line;

int usage() {
  velka::platform::write_stderr_line(
      "usage: wine_probe_shell title | installer-language | speech | launch-installer PATH");
  // A wrong command line exits with 64, which keeps it apart from a failed launch, which exits
  // with 1.
  return 64;
}

}  // namespace

int main() {
  const std::vector<std::string> args = velka::platform::command_line_args();
  // Argument 0 is the program, so a command needs at least two entries. Each branch then checks
  // its exact count, and a surplus argument falls through to usage().
  if (args.size() < 2) return usage();
  const std::string& command = args[1];
  if (command == "title" && args.size() == 2) {
    write_stdout_line(velka::shell::app_title());
    return 0;
  }
  if (command == "installer-language" && args.size() == 2) {
    const auto language = velka::shell::installer_language(velka::config::shell_config());
    // When no language is found this prints "language []" and still exits with 0.
    write_stdout_line("language [" + language.value_or("") + "]");
    return 0;
  }
  if (command == "speech" && args.size() == 2) {
    write_stdout_line(std::string("available ") +
                      (velka::speech::tts_available() ? "true" : "false"));
    // Speaking is tried even when the probe above said false, so the error text of that case is
    // printed too.
    auto spoken = velka::speech::tts_speak("salam", std::nullopt);
    write_stdout_line("speak " + (spoken ? std::string("ok") : spoken.error().text));
    return 0;
  }
  if (command == "launch-installer" && args.size() == 3) {
    const std::filesystem::path path =
        velka::platform::EnvVar{velka::platform::EnvVar::Kind::kText, args[2]}.os_path();
    const auto launch = velka::updater::installer_launch(path, velka::updater::launch_kind(path));
    auto started = velka::updater::start_installer_detached(launch);
    write_stdout_line(started ? "started" : "failed " + started.error().text);
    // Exit code 0 means that the installer was started. It says nothing about how the installer
    // ended.
    return started ? 0 : 1;
  }
  return usage();
}
