/*
 * Turns what a page calls a download into a bare file name plus an installer kind, or into a
 * refusal text. check_installer_name cleans first and judges length and ending afterwards, so the
 * verdict is about the very string it hands back.
 */
#include "src/main/updater/installer_name.h"

#include "src/main/updater/update_texts.h"

namespace velka::updater {
namespace {

bool is_kept(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool ends_with_ascii_ci(std::string_view text, std::string_view lower_suffix) {
  // Keeps the subtraction below from wrapping around when the text is shorter than the suffix.
  if (text.size() < lower_suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - lower_suffix.size());
  for (size_t i = 0; i < tail.size(); ++i) {
    if (ascii_lower(tail[i]) != lower_suffix[i]) return false;
  }
  return true;
}

}  // namespace

std::string clean_installer_name(std::string_view filename) {
  const size_t slash = filename.find_last_of("/\\");
  const std::string_view last =
      slash == std::string_view::npos ? filename : filename.substr(slash + 1);
  std::string name;
  name.reserve(last.size());
  // Other bytes are dropped, not replaced, so the characters around them join up and can form a
  // new ending.
  for (char c : last) {
    if (is_kept(c)) name.push_back(c);
  }
  const size_t first = name.find_first_not_of('.');
  if (first == std::string::npos) return {};
  // Cannot miss, since a non-dot was found above: "..Setup1.EXE.." gives first 2 and past_last 12,
  // hence ten characters.
  const size_t past_last = name.find_last_not_of('.') + 1;
  return name.substr(first, past_last - first);
}

std::optional<InstallerKind> installer_kind(std::string_view name) {
  if (ends_with_ascii_ci(name, ".exe")) return InstallerKind::kExe;
  if (ends_with_ascii_ci(name, ".msi")) return InstallerKind::kMsi;
  if (ends_with_ascii_ci(name, ".appimage")) return InstallerKind::kAppImage;
  if (ends_with_ascii_ci(name, ".deb")) return InstallerKind::kDeb;
  return std::nullopt;
}

InstallerNameCheck check_installer_name(std::string_view filename) {
  std::string name = clean_installer_name(filename);
  if (name.empty() || name.size() > kMaxInstallerNameLength)
    return {std::nullopt, kBadInstallerName};
  const auto kind = installer_kind(name);
  if (!kind) return {std::nullopt, kUnsupportedInstallerKind};
  return {InstallerName{std::move(name), *kind}, {}};
}

}  // namespace velka::updater
