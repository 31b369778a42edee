// Its own program: the availability memory lives for the whole process.
#include <gtest/gtest.h>

#include "src/main/speech/speech.h"
#include "testing/speech/speech_tool.h"

namespace velka::speech {
namespace {

TEST(SpeechAvailability, FirstProbeHoldsForTheProcessWhileSpeakLooksAgain) {
  testing::SpeechToolFixture tools;

  EXPECT_FALSE(tts_available());
  tools.install_recording_tool();
  EXPECT_FALSE(tts_available());
  // tts_speak probes at every call and finds the new tool at once.
  EXPECT_TRUE(tts_speak("salam", std::nullopt, 1.0f).ok());
  EXPECT_EQ(tools.wait_for_calls(2).size(), 2u);
  tools.remove_tool();
  EXPECT_FALSE(tts_available());
}

}  // namespace
}  // namespace velka::speech
