#include "src/main/speech/speech.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/os/process.h"
#include "platform/os/text.h"
#include "src/main/speech/speech_texts.h"

namespace velka::speech {
namespace {

using platform::ProcessOptions;
using platform::Stdio;

// Written only by tts_available, on the main thread.
struct AvailabilityMemory {
  bool probed = false;
  bool available = false;
};
AvailabilityMemory availability;

// Waited for, with the shell's own streams, at most for the helper time limit; its outcome does
// not matter.
void stop_speech(const std::string& tool) {
  ProcessOptions options;
  options.time_limit = platform::kHelperTimeLimit;
  (void)platform::run_and_wait(tool, {"-C"}, options);
}

bool is_utf8_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

int32_t saturating_round_to_int32(float value) {
  if (std::isnan(value)) return 0;
  const float rounded = std::round(value);
  if (rounded <= static_cast<float>(std::numeric_limits<int32_t>::min())) {
    return std::numeric_limits<int32_t>::min();
  }
  if (rounded >= static_cast<float>(std::numeric_limits<int32_t>::max())) {
    return std::numeric_limits<int32_t>::max();
  }
  return static_cast<int32_t>(rounded);
}

}  // namespace

std::optional<std::string> speech_tool() {
  ProcessOptions options;
  options.stdout_mode = Stdio::kDiscard;
  options.stderr_mode = Stdio::kDiscard;
  // A probe that does not end in time finds no tool.
  options.time_limit = platform::kHelperTimeLimit;
  auto status =
      platform::run_and_wait(std::string(kWhichProgram), {std::string(kSpeechToolName)}, options);
  if (!status.ok() || !status->success()) return std::nullopt;
  return std::string(kSpeechToolName);
}

bool tts_available() {
  if (!availability.probed) {
    availability.available = speech_tool().has_value();
    availability.probed = true;
  }
  return availability.available;
}

void tts_stop() {
  if (auto tool = speech_tool()) stop_speech(*tool);
}

std::string_view cut_speech_text(std::string_view text) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_utf8_continuation(static_cast<unsigned char>(text[i]))) continue;
    if (chars == kMaxSpeechChars) return text.substr(0, i);
    ++chars;
  }
  return text;
}

int speech_rate_argument(float rate) {
  const float clamped = std::clamp(rate, 0.1f, 2.0f);
  const float scaled = (clamped - 1.0f) * 100.0f;
  return std::clamp(saturating_round_to_int32(scaled), -100, 100);
}

std::string_view speech_language(std::string_view lang) {
  return lang.substr(0, lang.find_first_of("-_"));
}

std::vector<std::string> speak_arguments(std::string_view cut_text,
                                         const std::optional<std::string>& lang, float rate) {
  std::vector<std::string> args = {"-r", std::to_string(speech_rate_argument(rate))};
  if (lang) {
    args.emplace_back("-l");
    args.emplace_back(speech_language(*lang));
  }
  // The text is the page's: without the end of the options a text such as "-e" or "-o x" would
  // be read as the tool's options and change what it does.
  args.emplace_back("--");
  args.emplace_back(cut_text);
  return args;
}

platform::Result<void> tts_speak(std::string_view text, const std::optional<std::string>& lang,
                                 float rate) {
  const auto tool = speech_tool();
  if (!tool) return platform::Error::message(std::string(kNoTtsBackend));

  // Page text arrives as parsed JSON and is valid UTF-8; anything else is mended rather than cut
  // in the middle of a sequence.
  std::string mended;
  if (!platform::is_valid_utf8(text)) {
    mended = platform::utf8_lossy(text);
    text = mended;
  }
  const std::string_view cut = cut_speech_text(text);
  if (platform::trim_unicode_white_space(cut).empty()) return {};

  // A new text replaces the one being spoken.
  stop_speech(*tool);

  ProcessOptions options;
  options.stdout_mode = Stdio::kDiscard;
  options.stderr_mode = Stdio::kDiscard;
  return platform::start_detached(*tool, speak_arguments(cut, lang, rate), options);
}

}  // namespace velka::speech
