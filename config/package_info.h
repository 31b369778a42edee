// The package description of the shell, with its version as a semantic version.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::config {

struct SemVer {
  uint64_t major = 0;
  uint64_t minor = 0;
  uint64_t patch = 0;
  std::string pre;    // after "-", empty when absent
  std::string build;  // after "+", empty when absent

  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// "MAJOR.MINOR.PATCH[-PRE][+BUILD]": each number one or more ASCII digits without a leading zero
// (except 0 itself) that fits 64 bits; PRE and BUILD are dot-separated runs of [0-9A-Za-z-].
platform::Result<SemVer> parse_semver(std::string_view text);

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string internal_name;
};

}  // namespace velka::config
