// Which command bodies this program carries. The speech, updater, window and sign-in commands
// live in libraries of their own; the build defines VELKA_HAVE_<LIBRARY> for each one present,
// and only commands whose body is present are matched.
#pragma once

#include "src/main/command_table.h"

namespace velka::shell {

#ifdef VELKA_HAVE_VELKA_MAIN_SPEECH
inline constexpr bool kHaveSpeech = true;
#else
inline constexpr bool kHaveSpeech = false;
#endif
#ifdef VELKA_HAVE_VELKA_MAIN_UPDATER
inline constexpr bool kHaveUpdater = true;
#else
inline constexpr bool kHaveUpdater = false;
#endif
#ifdef VELKA_HAVE_VELKA_MAIN_WINDOW_COMMANDS
inline constexpr bool kHaveWindowCommands = true;
#else
inline constexpr bool kHaveWindowCommands = false;
#endif
#ifdef VELKA_HAVE_SIGNIN_COMMANDS
inline constexpr bool kHaveSigninCommands = true;
#else
inline constexpr bool kHaveSigninCommands = false;
#endif

constexpr bool command_served(CommandId id) {
  switch (id) {
    case CommandId::kTtsStop:
    case CommandId::kTtsSpeak:
    case CommandId::kTtsAvailable:
      return kHaveSpeech;
    case CommandId::kUpdateBegin:
    case CommandId::kUpdateChunk:
    case CommandId::kUpdateInstall:
      return kHaveUpdater;
    case CommandId::kWindowCtl:
    case CommandId::kOpenWindow:
      return kHaveWindowCommands;
    case CommandId::kSigninMint:
    case CommandId::kSigninShare:
    case CommandId::kSigninState:
    case CommandId::kSigninForget:
    case CommandId::kSigninForgetHere:
      return kHaveSigninCommands;
    case CommandId::kGateOpen:
    case CommandId::kGateShow:
    case CommandId::kAppReady:
    case CommandId::kOpenAppWindow:
      return true;
  }
  return false;
}

}  // namespace velka::shell
