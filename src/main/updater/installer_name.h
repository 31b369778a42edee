// The file name of a download, taken from what the page calls it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velka::updater {

enum class InstallerKind { kExe, kMsi, kAppImage, kDeb };

// The last part after '/' or '\', reduced to A-Z, a-z, 0-9, '-', '.', '_' and stripped of
// leading and trailing dots. The result may be empty or too long; check_installer_name judges.
std::string clean_installer_name(std::string_view filename);

// The kind by the name's ending, compared without regard to ASCII case; none for another ending.
std::optional<InstallerKind> installer_kind(std::string_view name);

inline constexpr size_t kMaxInstallerNameLength = 128;

struct InstallerName {
  std::string name;  // keeps its case
  InstallerKind kind;
};

// Cleans `filename` and answers the name and its kind, or the fixed text that refuses it
// ("bad installer name" before "unsupported installer kind").
struct InstallerNameCheck {
  std::optional<InstallerName> accepted;
  std::string_view refusal;
};
InstallerNameCheck check_installer_name(std::string_view filename);

}  // namespace velka::updater
