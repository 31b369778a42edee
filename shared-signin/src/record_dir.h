// The per-user record directory that the maker's desktop shells share: it holds the device lock
// and the sign-out marker. Every shell derives it by the same rule, so the rule is fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace velka::signin {

// VELKA_SIGNIN_DIR when set and not empty; otherwise "velka-signin-" and the hash of HOME, in
// XDG_RUNTIME_DIR when set and not empty, else in the temporary directory. Never fails.
std::filesystem::path record_dir();

// The low 32 bits of the 64-bit FNV-1a hash of `bytes`.
uint32_t home_hash(std::string_view bytes);
// "velka-signin-" and the hash as eight lower-case hex digits.
std::string record_dir_name(uint32_t hash);

}  // namespace velka::signin
