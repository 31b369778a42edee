// Every fixed text that the update commands answer to the page, and the event they send.
#pragma once

#include <string_view>

namespace velka::updater {

inline constexpr std::string_view kUpdateProgressEvent = "velka://update-progress";

inline constexpr std::string_view kBadInstallerName = "bad installer name";
inline constexpr std::string_view kUnsupportedInstallerKind = "unsupported installer kind";
inline constexpr std::string_view kStatePoisoned = "state poisoned";
inline constexpr std::string_view kBadBase64 = "bad base64";
inline constexpr std::string_view kNoDownloadInProgress = "no download in progress";
inline constexpr std::string_view kIncompleteDownload = "incomplete download";
inline constexpr std::string_view kSizeMismatch = "size mismatch";
// Followed by the display text of the start failure.
inline constexpr std::string_view kFailedToStartInstaller = "Failed to start installer: ";

// The download folder exists but another user owns it, it is a link, or it is no folder: the
// installer would not be ours alone between the last chunk and the launch.
inline constexpr std::string_view kUpdateFolderNotPrivate = "update folder is not private";

// The publisher check before the launch. Every refusal begins with the same words so that the
// page can tell a refused installer from a failed launch.
inline constexpr std::string_view kSignatureNoPublisherKey =
    "installer signature refused: no publisher key configured";
inline constexpr std::string_view kSignatureMissing = "installer signature refused: not signed";
inline constexpr std::string_view kSignatureInvalid =
    "installer signature refused: not signed by the publisher";
inline constexpr std::string_view kSignatureMalformed =
    "installer signature refused: not a well-formed package";
inline constexpr std::string_view kSignatureUnreadable =
    "installer signature refused: installer cannot be read";
inline constexpr std::string_view kSignatureVerifierUnavailable =
    "installer signature refused: verifier unavailable";
// Followed by the display text of a failure in the verifier's own work folder.
inline constexpr std::string_view kSignatureNotChecked = "installer signature refused: ";
inline constexpr std::string_view kSignatureWindowsOnly =
    "installer signature refused: .exe and .msi installers can only be checked on Windows";
// No publisher certificate is compiled in: no .exe or .msi is ever launched.
inline constexpr std::string_view kSignatureNoPublisherCertificate =
    "installer signature refused: no publisher certificate configured";

}  // namespace velka::updater
