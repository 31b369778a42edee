// The names page code calls the shell by, and how a name is matched.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace velka::shell {

enum class CommandId {
  kTtsStop,
  kTtsSpeak,
  kTtsAvailable,
  kGateOpen,
  kGateShow,
  kAppReady,
  kWindowCtl,
  kOpenWindow,
  kSigninMint,
  kUpdateBegin,
  kUpdateChunk,
  kSigninShare,
  kSigninState,
  kSigninForget,
  kUpdateInstall,
  kOpenAppWindow,
  kSigninForgetHere,
};

struct CommandRow {
  std::string_view name;
  CommandId id;
};

// The rows this program serves, in table order (by name length; rows of one length in their
// fixed order). A command whose body is not part of the program has no row.
std::span<const CommandRow> command_table();
// Every row of the shell's command set, served or not, in table order.
std::span<const CommandRow> all_command_rows();

// The byte length first, then the exact bytes: no case folding, no prefix match, no alias.
std::optional<CommandId> match_command(std::string_view name);

}  // namespace velka::shell
