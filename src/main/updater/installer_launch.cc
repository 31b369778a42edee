#include "src/main/updater/installer_launch.h"

#include "platform/os/text.h"

#ifdef _WIN32
#include "platform/os/win_system.h"
#endif

namespace velka::updater {
namespace {

// The path as UTF-8 text, or empty when it is not valid Unicode.
std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
  try {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  } catch (const std::exception&) {  // a lone surrogate has no UTF-8 form
    return {};
  }
#else
  std::string text = path.string();
  return platform::is_valid_utf8(text) ? text : std::string();
#endif
}

// What a child gets as the path argument: the system's own bytes where they are bytes.
std::string path_argument(const std::filesystem::path& path) {
#ifdef _WIN32
  return path_text(path);
#else
  return path.string();
#endif
}

// msiexec from the system folder by absolute path: a name alone would be looked up in the
// program's own folder and the current one first.
std::string msiexec_program() {
#ifdef _WIN32
  return path_text(platform::system_directory() / L"msiexec.exe");
#else
  return "msiexec";
#endif
}

}  // namespace

InstallerKind launch_kind(const std::filesystem::path& installer) {
  const auto kind = installer_kind(path_text(installer));
  return kind.value_or(InstallerKind::deb);
}

InstallerLaunch installer_launch(const std::filesystem::path& installer, InstallerKind kind) {
  InstallerLaunch launch;
  launch.options.stdin_mode = platform::Stdio::inherit;
  launch.options.stdout_mode = platform::Stdio::discard;
  launch.options.stderr_mode = platform::Stdio::discard;
  const std::string path = path_argument(installer);
  switch (kind) {
    // Started directly, never through cmd: cmd would read the path as a command line, so that
    // a name holding & or ^ could run something else. The installer's switches are the ones
    // it always got; an .msi gets them after msiexec's /i, as its file association passes them.
    case InstallerKind::exe:
      launch.program = path;
      launch.args = {"/S", "/UPDATE", "/R"};
      launch.options.no_window = true;
      break;
    case InstallerKind::msi:
      launch.program = msiexec_program();
      launch.args = {"/i", path, "/S", "/UPDATE", "/R"};
      launch.options.no_window = true;
      break;
    case InstallerKind::appimage:
      launch.program = path;
      break;
    case InstallerKind::deb:
      launch.program = "xdg-open";
      launch.args = {path};
      break;
  }
  return launch;
}

}  // namespace velka::updater
