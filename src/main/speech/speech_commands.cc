/*
 * Adapts page calls to the speech functions and offers the three bodies in a constant table. Only
 * speaking takes arguments: they are read in turn, and the first that fails ends the call with its
 * error before any tool is run.
 */
#include "src/main/speech/speech_commands.h"

#include <limits>

#include "platform/webview/command_arg.h"
#include "src/main/speech/speech.h"

namespace velka::speech {
namespace {

using platform::CommandCall;
using platform::Json;
using platform::Result;

// Ordinary rounding to the nearest float; a page's number beyond the float range becomes an
// infinity instead of an undefined conversion.
float to_float(double value) {
  // An infinity needs no special case later: speech_rate_argument clamps it to 2.0 or 0.1, which
  // gives 100 or -90.
  if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
  if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(value);
}

Result<Json> tts_stop_command(const CommandCall&) {
  tts_stop();
  return Json(nullptr);
}

Result<Json> tts_speak_command(const CommandCall& call) {
  auto text = platform::command_arg(call, "text");
  if (!text) return text.error();
  auto lang = platform::command_arg_optional_string(call, "lang");
  if (!lang) return lang.error();
  auto rate = platform::command_arg_optional_number(call, "rate");
  if (!rate) return rate.error();
  // Without a rate the value is 1.0, which reaches the tool as 0; without a lang the -l option is
  // left out.
  auto spoken = tts_speak(*text, *lang, to_float(rate->value_or(1.0)));
  if (!spoken) return spoken.error();
  return Json(nullptr);
}

Result<Json> tts_available_command(const CommandCall&) {
  return Json(tts_available());
}

constexpr shell::CommandEntry kCommands[] = {
    shell::sync_command("tts_stop", tts_stop_command),
    shell::sync_command("tts_speak", tts_speak_command),
    shell::sync_command("tts_available", tts_available_command),
};

}  // namespace

std::span<const shell::CommandEntry> speech_commands() {
  return kCommands;
}

}  // namespace velka::speech
