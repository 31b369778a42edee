// How a verified installer is started: by its kind, detached, its output to the null device.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/process.h"
#include "src/main/updater/installer_name.h"

namespace velka::updater {

// The kind that decides both the signature check and the launch, read from the ASCII-lower-cased
// text of the path: .exe/.msi, else .appimage, else a package for the desktop's installer. A
// path that is not valid Unicode counts as empty text and so as a package.
InstallerKind launch_kind(const std::filesystem::path& installer);

struct InstallerLaunch {
  std::string program;
  std::vector<std::string> args;
  platform::ProcessOptions options;
};

// .exe: the file itself with /S /UPDATE /R; .msi: msiexec (from the system folder) with
// /i <path> /S /UPDATE /R; both without a console window. .appimage: the file itself; otherwise
// xdg-open <path>. No shell reads the path.
InstallerLaunch installer_launch(const std::filesystem::path& installer, InstallerKind kind);

}  // namespace velka::updater
