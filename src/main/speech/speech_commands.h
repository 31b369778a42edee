// The speech commands as page code calls them: tts_stop, tts_speak and tts_available, each run
// on the main thread inside the dispatcher's call.
#pragma once

#include <span>

#include "src/main/base/command_entry.h"

namespace velka::speech {

std::span<const shell::CommandEntry> speech_commands();

}  // namespace velka::speech
