#include "src/main/command_table.h"

#include <array>

#include "src/main/command_features.h"

namespace velka::shell {
namespace {

constexpr CommandRow kAllRows[] = {
    {"tts_stop", CommandId::kTtsStop},
    {"tts_speak", CommandId::kTtsSpeak},
    {"tts_available", CommandId::kTtsAvailable},
    {"velka_gate_open", CommandId::kGateOpen},
    {"velka_gate_show", CommandId::kGateShow},
    {"velka_app_ready", CommandId::kAppReady},
    {"velka_window_ctl", CommandId::kWindowCtl},
    {"velka_open_window", CommandId::kOpenWindow},
    {"velka_signin_mint", CommandId::kSigninMint},
    {"velka_update_begin", CommandId::kUpdateBegin},
    {"velka_update_chunk", CommandId::kUpdateChunk},
    {"velka_signin_share", CommandId::kSigninShare},
    {"velka_signin_state", CommandId::kSigninState},
    {"velka_signin_forget", CommandId::kSigninForget},
    {"velka_update_install", CommandId::kUpdateInstall},
    {"velka_open_app_window", CommandId::kOpenAppWindow},
    {"velka_signin_forget_here", CommandId::kSigninForgetHere},
};

constexpr auto served_rows() {
  std::array<CommandRow, std::size(kAllRows)> rows{};
  size_t count = 0;
  for (const auto& row : kAllRows) {
    if (command_served(row.id)) rows[count++] = row;
  }
  return std::pair{rows, count};
}

constexpr auto kServed = served_rows();

}  // namespace

std::span<const CommandRow> command_table() {
  return std::span<const CommandRow>(kServed.first.data(), kServed.second);
}

std::span<const CommandRow> all_command_rows() {
  return kAllRows;
}

std::optional<CommandId> match_command(std::string_view name) {
  for (const auto& row : command_table()) {
    if (row.name.size() == name.size() && row.name == name) return row.id;
  }
  return std::nullopt;
}

}  // namespace velka::shell
