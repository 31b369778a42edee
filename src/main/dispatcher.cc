#include "src/main/dispatcher.h"

#include <limits>
#include <utility>

#include "platform/runtime/task_runtime.h"
#include "platform/webview/command_arg.h"
#include "src/main/command_features.h"
#include "src/main/command_table.h"
#include "src/main/shell_commands.h"
#include "src/main/signin_hooks.h"

#ifdef VELKA_HAVE_VELKA_MAIN_SPEECH
#include "src/main/speech/speech.h"
#endif
#ifdef VELKA_HAVE_VELKA_MAIN_UPDATER
#include "src/main/updater/update_app_commands.h"
#include "src/main/updater/update_commands.h"
#include "src/main/updater/update_slot.h"
#endif
#ifdef VELKA_HAVE_VELKA_MAIN_WINDOW_COMMANDS
#include "src/main/window_commands/window_commands.h"
#endif

namespace velka::shell {
namespace {

using platform::CommandCall;
using platform::Json;
using platform::Result;

#ifdef VELKA_HAVE_VELKA_MAIN_SPEECH
// Ordinary rounding to the nearest float; a page's number beyond the float range becomes an
// infinity instead of an undefined conversion.
float to_float(double value) {
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

Result<Json> tts_speak_command(const CommandCall& call) {
  auto text = platform::command_arg(call, "text");
  if (!text) return text.error();
  auto lang = platform::command_arg_optional_string(call, "lang");
  if (!lang) return lang.error();
  auto rate = platform::command_arg_optional_number(call, "rate");
  if (!rate) return rate.error();
  auto spoken = speech::tts_speak(*text, *lang, to_float(rate->value_or(1.0)));
  if (!spoken) return spoken.error();
  return Json(nullptr);
}
#endif

#ifdef VELKA_HAVE_VELKA_MAIN_UPDATER
Result<Json> update_begin_command(const CommandCall& call) {
  auto slot = platform::command_state<updater::UpdateSlot>(call, "slot");
  if (!slot) return slot.error();
  auto filename = platform::command_arg(call, "filename");
  if (!filename) return filename.error();
  auto total = platform::command_arg_optional_u64(call, "total");
  if (!total) return total.error();
  auto path = updater::velka_update_begin(**slot, *filename, total->value_or(0));
  if (!path) return path.error();
  return Json(std::move(path.value()));
}

Result<Json> update_chunk_command(const CommandCall& call) {
  auto slot = platform::command_state<updater::UpdateSlot>(call, "slot");
  if (!slot) return slot.error();
  // A chunk is up to a few MiB of text: read it in place, without a copy.
  auto data = platform::command_arg_view(call, "data");
  if (!data) return data.error();
  auto received = updater::velka_update_chunk(call.app, **slot, *data);
  if (!received) return received.error();
  return Json(*received);
}

Result<Json> update_install_command(const CommandCall& call) {
  auto slot = platform::command_state<updater::UpdateSlot>(call, "slot");
  if (!slot) return slot.error();
  auto path = updater::velka_update_install(call.app, **slot);
  if (!path) return path.error();
  return Json(std::move(path.value()));
}
#endif

// Moves the whole call into a detached task on the shared runtime; the task answers.
template <typename Body>
void start_call_task(CommandCall& call, Body body) {
  platform::start_task([body, call = std::move(call)]() mutable { body(std::move(call)); });
}

void answer(CommandCall& call, Result<Json> result) {
  call.responder.respond(std::move(result));
}

}  // namespace

bool dispatch_command(CommandCall& call) {
  const auto id = match_command(call.name);
  if (!id) return false;
  switch (*id) {
    case CommandId::kGateOpen:
    case CommandId::kGateShow:
      answer(call, velka_gate_open(call));
      break;
    case CommandId::kAppReady:
      answer(call, velka_app_ready(call));
      break;
    case CommandId::kOpenAppWindow:
      answer(call, velka_open_app_window(call));
      break;
#ifdef VELKA_HAVE_VELKA_MAIN_SPEECH
    case CommandId::kTtsStop:
      speech::tts_stop();
      answer(call, Json(nullptr));
      break;
    case CommandId::kTtsSpeak:
      answer(call, tts_speak_command(call));
      break;
    case CommandId::kTtsAvailable:
      answer(call, Json(speech::tts_available()));
      break;
#endif
#ifdef VELKA_HAVE_VELKA_MAIN_UPDATER
    case CommandId::kUpdateBegin:
      answer(call, update_begin_command(call));
      break;
    case CommandId::kUpdateChunk:
      answer(call, update_chunk_command(call));
      break;
    case CommandId::kUpdateInstall:
      answer(call, update_install_command(call));
      break;
#endif
#ifdef VELKA_HAVE_VELKA_MAIN_WINDOW_COMMANDS
    case CommandId::kWindowCtl:
      start_call_task(call, velka_window_ctl_task);
      break;
    case CommandId::kOpenWindow:
      start_call_task(call, velka_open_window_task);
      break;
#endif
    default:
      // The sign-in commands, when the program carries them.
      return dispatch_signin_command(*id, call);
  }
  return true;
}

}  // namespace velka::shell
