// The per-user record directory that the maker's desktop shells share: it holds the device lock
// and the sign-out marker. Every shell derives it by the same rule, so the rule is fixed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/os/result.h"

namespace velka::signin {

// VELKA_SIGNIN_DIR when set and not empty; otherwise "velka-signin-" and the hash of HOME, in
// XDG_RUNTIME_DIR when set and not empty, else in the temporary directory. Never fails.
std::filesystem::path record_dir();

// Why a record directory is not used; callers treat it as a directory that cannot be written.
inline constexpr const char* kRecordDirNotPrivateText = "record directory is not private";

// Makes `dir` (with missing parents) ready to be written: a directory made here is the user's
// alone, one of the user's own with wider rights is tightened, and one that is a link, no
// directory or another user's is refused with kRecordDirNotPrivateText and left untouched. It
// may sit in a folder that every user can write to: a refused directory is never written into.
platform::Result<void> prepare_record_dir(const std::filesystem::path& dir);
// The same judgement on an existing `dir` without making it: true when it may be read.
bool record_dir_is_private(const std::filesystem::path& dir);

// The low 32 bits of the 64-bit FNV-1a hash of `bytes`.
uint32_t home_hash(std::string_view bytes);
// "velka-signin-" and the hash as eight lower-case hex digits.
std::string record_dir_name(uint32_t hash);

}  // namespace velka::signin
