#include "src/main/updater/installer_launch.h"

#include "platform/os/path.h"

namespace velka::updater {

InstallerKind launch_kind(const std::filesystem::path& installer) {
  const auto kind = installer_kind(platform::path_text(installer));
  return kind.value_or(InstallerKind::kDeb);
}

InstallerLaunch installer_launch(const std::filesystem::path& installer, InstallerKind kind) {
  InstallerLaunch launch;
  launch.options.stdin_mode = platform::Stdio::kInherit;
  launch.options.stdout_mode = platform::Stdio::kDiscard;
  launch.options.stderr_mode = platform::Stdio::kDiscard;
  const std::string path = platform::path_argument(installer);
  switch (kind) {
    // Started directly, never through cmd: cmd would read the path as a command line, so that
    // a name holding & or ^ could run something else. The installer's switches are the ones
    // it always got; an .msi gets them after msiexec's /i, as its file association passes them.
    case InstallerKind::kExe:
      launch.program = path;
      launch.args = {"/S", "/UPDATE", "/R"};
      launch.options.no_window = true;
      break;
    case InstallerKind::kMsi:
      // The system's own msiexec, never one from the program's or the current folder.
      launch.program = platform::system_program("msiexec");
      launch.args = {"/i", path, "/S", "/UPDATE", "/R"};
      launch.options.no_window = true;
      break;
    case InstallerKind::kAppImage:
      launch.program = path;
      break;
    case InstallerKind::kDeb:
      launch.program = "xdg-open";
      launch.args = {path};
      break;
  }
  return launch;
}

}  // namespace velka::updater
