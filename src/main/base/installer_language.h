// The language chosen in the installer, read back from the registry through `reg`.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/shell_config.h"
#include "platform/os/process.h"
#include "platform/os/result.h"

namespace velka::shell {

// Runs a program with its arguments and collects its output (run_and_capture in the shell).
using CaptureRunner = std::function<platform::Result<platform::CapturedOutput>(
    const std::string& program, const std::vector<std::string>& args)>;

// `reg` without a console window, standard input from the null device, both outputs captured,
// ended and failed when it runs longer than platform::kHelperTimeLimit.
platform::Result<platform::CapturedOutput> run_reg(const std::string& program,
                                                   const std::vector<std::string>& args);

// The key names to try, in order: the publisher when set, then the identifier's second label.
std::vector<std::string> installer_key_names(const config::ShellConfig& config);

// The last piece of `reg`'s output between Unicode white space, read as an unsigned 32-bit
// decimal ("+" allowed once in front); none for anything else.
std::optional<uint32_t> parse_installer_value(std::string_view output);

// "fa", "en" or "ar" by the value's primary language; none for every other language.
std::optional<std::string> installer_language_code(uint32_t value);

// The whole lookup; none when no candidate key yields a number or the number's language is
// not one of the three.
std::optional<std::string> installer_language(const config::ShellConfig& config,
                                              const CaptureRunner& run = run_reg);

}  // namespace velka::shell
