// The sign-out marker `signed-out-at` in the record directory: the time in milliseconds of the
// latest sign-out everywhere, one signed decimal integer and a line feed. It only rises, so a
// shell that sees a value greater than the one it last accepted knows of a sign-out elsewhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace velka::signin {

inline constexpr const char* kSignedOutMarkerFileName = "signed-out-at";

// The marker value in `dir`; 0 when the file is missing, unreadable or malformed.
int64_t read_signed_out_at(const std::filesystem::path& dir);
// The value of marker text: white space around an optional sign and ASCII digits; else 0.
int64_t parse_signed_out_at(std::string_view text);
// The next marker value: old + 1 (wrapping) when that is greater than now, else now.
int64_t next_signed_out_at(int64_t old_value, int64_t now);
// Writes the next marker value into `dir`, creating the directory; every failure is ignored.
// The caller holds the device lock.
void write_signed_out_at(const std::filesystem::path& dir);

}  // namespace velka::signin
