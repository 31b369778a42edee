// SHA-256 from the system's own library: GLib's GChecksum on Linux, CNG on Windows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::platform {

class Sha256 {
 public:
  using Digest = std::array<uint8_t, 32>;

  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything given so far; call it once. It fails only when the system's hash
  // provider does (a CNG failure on Windows; GLib has none to tell).
  Result<Digest> finish();

  // Lower-case hexadecimal, 64 characters.
  static std::string hex(const Digest& digest);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace velka::platform
