// The speech commands as page code calls them: tts_stop, tts_speak and tts_available, each run
// on the main thread inside the dispatcher's call.
#pragma once

#include <span>

#include "src/main/base/command_spec.h"

namespace velka::speech {

std::span<const shell::CommandSpec> speech_commands();

}  // namespace velka::speech
