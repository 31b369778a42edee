/*
 * Tests speech in two layers. The argument tests call the pure helpers and need no tool; the
 * command tests run the tts functions against a fixture that can install a recording tool, a
 * broken one or none, and then compare the recorded argument lists. Speaking starts the tool
 * detached, so tests that expect speech wait for two calls, the stop and the start. A stop is
 * waited for by tts_stop itself, so its record can be read at once.
 */
#include "src/main/speech/speech.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "src/main/speech/speech_texts.h"
#include "testing/speech/speech_tool.h"

namespace velka::speech {
namespace {

using ::testing::ElementsAre;
using testing::SpeechToolFixture;
using Calls = std::vector<std::vector<std::string>>;

std::string repeat(std::string_view unit, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i) text += unit;
  return text;
}

// The rate is clamped to 0.1 .. 2.0 and then (rate - 1) * 100 is rounded: 1.234 gives 23.4 and so
// 23, while 0.05 is first raised to 0.1 and gives -90. The slowest value reached is therefore -90,
// not -100. The language ends at the first - or _, so "-x" leaves an empty one.
TEST(SpeechArguments, RateAndLanguageTable) {
  struct Case {
    float rate;
    std::optional<std::string> lang;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {0.5f, "fa-IR", {"-r", "-50", "-l", "fa", "--", "salam"}},
      {1.234f, "fa-IR", {"-r", "23", "-l", "fa", "--", "salam"}},
      {0.0f, "fa-IR", {"-r", "-90", "-l", "fa", "--", "salam"}},
      {0.05f, "fa-IR", {"-r", "-90", "-l", "fa", "--", "salam"}},
      {0.1f, "fa-IR", {"-r", "-90", "-l", "fa", "--", "salam"}},
      {-1.0f, "fa-IR", {"-r", "-90", "-l", "fa", "--", "salam"}},
      {3.0f, "fa-IR", {"-r", "100", "-l", "fa", "--", "salam"}},
      {2.0f, "fa-IR", {"-r", "100", "-l", "fa", "--", "salam"}},
      {1e30f, "fa-IR", {"-r", "100", "-l", "fa", "--", "salam"}},
      {1.0f, "en_US", {"-r", "0", "-l", "en", "--", "salam"}},
      {1.0f, "ar", {"-r", "0", "-l", "ar", "--", "salam"}},
      // Exact halves round away from zero.
      {1.125f, "fa", {"-r", "13", "-l", "fa", "--", "salam"}},
      {0.875f, "fa", {"-r", "-13", "-l", "fa", "--", "salam"}},
      // An empty language is still passed, as an empty argument.
      {1.0f, "", {"-r", "0", "-l", "", "--", "salam"}},
      {1.0f, "-x", {"-r", "0", "-l", "", "--", "salam"}},
      {1.0f, "zh_Hant-TW", {"-r", "0", "-l", "zh", "--", "salam"}},
      {1.0f, std::nullopt, {"-r", "0", "--", "salam"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(speak_arguments("salam", c.lang, c.rate), c.expected)
        << "rate " << c.rate << " lang " << c.lang.value_or("(none)");
  }
}

// The cut falls at the first byte of character 401, so a character of several bytes is kept or
// dropped whole. With 399 letters and two emoji, the first emoji is number 400 and stays.
TEST(SpeechArguments, CutCountsCharactersNotBytes) {
  EXPECT_EQ(cut_speech_text(repeat("a", 500)), repeat("a", 400));
  // Two-byte Persian letters and four-byte emoji are one character each.
  EXPECT_EQ(cut_speech_text(repeat("س", 401)), repeat("س", 400));
  EXPECT_EQ(cut_speech_text(repeat("😀", 450)), repeat("😀", 400));
  EXPECT_EQ(cut_speech_text(repeat("a", 399) + "😀😀"), repeat("a", 399) + "😀");
  EXPECT_EQ(cut_speech_text(repeat("b", 400)), repeat("b", 400));
  EXPECT_EQ(cut_speech_text(""), "");
}

TEST(SpeechCommands, SpeakStopsThenStartsTheToolDetached) {
  SpeechToolFixture tools;
  tools.install_recording_tool();

  ASSERT_TRUE(tts_speak("سلام دنیا", std::string("fa-IR"), 0.5f).ok());
  EXPECT_THAT(
      tools.wait_for_calls(2),
      ElementsAre(ElementsAre("-C"), ElementsAre("-r", "-50", "-l", "fa", "--", "سلام دنیا")));
}

TEST(SpeechCommands, SpeakPassesTheCutTextUntrimmed) {
  SpeechToolFixture tools;
  tools.install_recording_tool();

  // Two blanks and 498 letters make 500 characters; the cut keeps 400, blanks included, so 398
  // letters remain. Trimming only decides whether the text is blank and does not change what is
  // spoken.
  const std::string text = "  " + repeat("x", 498);
  ASSERT_TRUE(tts_speak(text, std::nullopt, 1.0f).ok());
  const Calls calls = tools.wait_for_calls(2);
  // Ends the test on a short list, because the lines below index calls[1].
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].back(), "  " + repeat("x", 398));
  EXPECT_THAT(calls[1], ElementsAre("-r", "0", "--", ::testing::_));
}

TEST(SpeechCommands, TextThatLooksLikeAnOptionStaysText) {
  SpeechToolFixture tools;
  tools.install_recording_tool();

  ASSERT_TRUE(tts_speak("-e", std::nullopt, 1.0f).ok());
  EXPECT_THAT(tools.wait_for_calls(2).back(), ElementsAre("-r", "0", "--", "-e"));
}

// A tool is installed, so success with an empty record comes from the early return for blank text.
// A stop would have been waited for inside tts_speak and would already be recorded, so no waiting
// is needed here.
TEST(SpeechCommands, BlankTextStartsNothing) {
  SpeechToolFixture tools;
  tools.install_recording_tool();

  // Unicode white space too: a no-break space, an ideographic space, line breaks.
  for (std::string_view blank : {"", "   ", " \n\r\t ", "\u00a0\u3000\u2028"}) {
    EXPECT_TRUE(tts_speak(blank, std::string("fa-IR"), 1.0f).ok());
  }
  // Blank after the cut: 400 spaces and then words that are cut off.
  EXPECT_TRUE(tts_speak(repeat(" ", 400) + "words", std::nullopt, 1.0f).ok());
  // Not even the stop of speech in progress.
  EXPECT_TRUE(tools.calls().empty());
}

// The tool is looked for before the text is examined, so even a blank text fails when there is
// none.
TEST(SpeechCommands, WithoutTheToolSpeakFailsAndStopDoesNothing) {
  SpeechToolFixture tools;

  for (std::string_view text : {"salam", "   "}) {
    auto result = tts_speak(text, std::string("fa-IR"), 1.0f);
    ASSERT_FALSE(result.ok()) << text;
    EXPECT_EQ(result.error().text, kNoTtsBackend);
  }
  EXPECT_EQ(speech_tool(), std::nullopt);
  tts_stop();
}

TEST(SpeechCommands, StopRunsTheToolWithC) {
  SpeechToolFixture tools;
  tools.install_recording_tool();

  EXPECT_EQ(speech_tool(), std::optional<std::string>("spd-say"));
  tts_stop();
  EXPECT_THAT(tools.calls(), ElementsAre(ElementsAre("-C")));
}

// An error other than kNoTtsBackend shows that speech_tool did find the broken tool and that the
// failure came from starting it.
TEST(SpeechCommands, ToolThatCannotStartAnswersTheSystemText) {
  SpeechToolFixture tools;
  tools.install_broken_tool();

  auto result = tts_speak("salam", std::nullopt, 1.0f);
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().text, kNoTtsBackend);
  EXPECT_FALSE(result.error().text.empty());
  // The failed stop before it is ignored, and so is a stop of its own.
  tts_stop();
}

}  // namespace
}  // namespace velka::speech
