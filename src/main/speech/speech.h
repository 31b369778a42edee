// The speech commands tts_available, tts_speak and tts_stop: text spoken through the desktop's
// speech tool, spd-say. They run on the main thread, inside the dispatcher's call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/result.h"

namespace velka::speech {

// Runs `which spd-say` and waits, at most for platform::kHelperTimeLimit: the tool's name when
// it exits with 0, none when it cannot be started, exits otherwise or does not end in time.
std::optional<std::string> speech_tool();

// Whether speech can be had. Probed once per process, at the first call; later answers repeat
// the first one even if the tool is installed or removed meanwhile.
bool tts_available();

// Speaks the first 400 characters of `text` in place of any speech in progress. Fails with
// kNoTtsBackend without the tool, or with the display text of a failed start. A blank text
// starts nothing and answers success. `lang` none means the tool's own default language.
platform::Result<void> tts_speak(std::string_view text, const std::optional<std::string>& lang,
                                 float rate = 1.0f);

// Silences speech in progress when the tool is there (`spd-say -C`, waited for at most
// platform::kHelperTimeLimit); never fails.
void tts_stop();

// What a speak call is built from, apart so that tests can check it without a tool.
inline constexpr size_t kMaxSpeechChars = 400;
// The first kMaxSpeechChars Unicode scalar values of `text` (which must be valid UTF-8).
std::string_view cut_speech_text(std::string_view text);
// The page's rate (1.0 normal, 0.1 .. 2.0) as the tool's -100 .. 100.
int speech_rate_argument(float rate);
// The language part of a tag: "fa-IR" and "fa_IR" give "fa".
std::string_view speech_language(std::string_view lang);
// The tool's arguments for speaking `cut_text`.
std::vector<std::string> speak_arguments(std::string_view cut_text,
                                         const std::optional<std::string>& lang, float rate);

}  // namespace velka::speech
