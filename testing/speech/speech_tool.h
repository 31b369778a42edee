// A private PATH for the speech tests: the real `which`, and optionally a recording spd-say that
// appends its arguments as one JSON array per call to a log file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velka::speech::testing {

class SpeechToolFixture {
 public:
  SpeechToolFixture();  // PATH holds `which` only: no speech tool
  ~SpeechToolFixture();
  SpeechToolFixture(const SpeechToolFixture&) = delete;
  SpeechToolFixture& operator=(const SpeechToolFixture&) = delete;

  void install_recording_tool();
  // An executable spd-say that `which` finds but that cannot be started.
  void install_broken_tool();
  void remove_tool();

  // Every call recorded so far, each as its argument list.
  std::vector<std::vector<std::string>> calls() const;
  // Waits (bounded) until at least `count` calls are recorded; detached speech writes late.
  std::vector<std::vector<std::string>> wait_for_calls(size_t count) const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path log_;
  std::string saved_path_;
};

}  // namespace velka::speech::testing
