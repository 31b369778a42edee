#include "src/main/base/installer_language.h"

#include <limits>

#include "platform/os/text.h"
#include "src/main/base/utf8_code_point.h"

namespace velka::shell {
namespace {

constexpr std::string_view kRegistryRoot = "HKCU\\Software\\";
constexpr std::string_view kValueName = "Installer Language";

std::optional<uint32_t> parse_u32(std::string_view piece) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

platform::Result<platform::CapturedOutput> run_reg(const std::string& program,
                                                   const std::vector<std::string>& args) {
  platform::ProcessOptions options;
  options.no_window = true;
  // The setup hook waits for it before any window exists.
  options.time_limit = platform::kHelperTimeLimit;
  return platform::run_and_capture(program, args, options);
}

std::vector<std::string> installer_key_names(const config::ShellConfig& config) {
  std::vector<std::string> names;
  if (config.publisher) names.push_back(*config.publisher);
  const std::string& id = config.identifier;
  if (const size_t first = id.find('.'); first != std::string::npos) {
    const size_t second = id.find('.', first + 1);
    names.push_back(
        id.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
  }
  return names;
}

std::optional<uint32_t> parse_installer_value(std::string_view output) {
  const std::string text = platform::utf8_lossy(output);
  std::string_view last;
  size_t piece_start = 0;
  for (size_t i = 0; i < text.size();) {
    const size_t at = i;
    if (platform::is_unicode_white_space(next_code_point(text, i))) {
      if (at > piece_start) last = std::string_view(text).substr(piece_start, at - piece_start);
      piece_start = i;
    }
  }
  if (text.size() > piece_start) last = std::string_view(text).substr(piece_start);
  if (last.empty()) return std::nullopt;
  return parse_u32(last);
}

std::optional<std::string> installer_language_code(uint32_t value) {
  switch (value & 0x3FF) {
    case 0x29:
      return "fa";
    case 0x09:
      return "en";
    case 0x01:
      return "ar";
    default:
      return std::nullopt;
  }
}

std::optional<std::string> installer_language(const config::ShellConfig& config,
                                              const CaptureRunner& run) {
  const std::string product = config.product_name.value_or("");
  for (const auto& name : installer_key_names(config)) {
    const std::string key = std::string(kRegistryRoot) + name + "\\" + product;
    auto output = run("reg", {"query", key, "/v", std::string(kValueName)});
    // `reg` missing (every system but Windows), not waited for, or ended at its time limit.
    if (!output) continue;
    const auto value = parse_installer_value(output->out);
    if (!value) continue;
    // A number ends the lookup, whatever its language.
    return installer_language_code(*value);
  }
  return std::nullopt;
}

}  // namespace velka::shell
