// Every fixed text of the speech commands: the one failure they answer and the programs they run.
#pragma once

#include <string_view>

namespace velka::speech {

// tts_speak when no speech tool is found.
inline constexpr std::string_view kNoTtsBackend = "no tts backend";

// The only speech backend, and the probe that finds it on PATH.
inline constexpr std::string_view kSpeechToolName = "spd-say";
inline constexpr std::string_view kWhichProgram = "which";

}  // namespace velka::speech
