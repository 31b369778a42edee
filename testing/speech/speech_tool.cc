/*
 * Gives a test control over which speech tool the process can find. The constructor replaces the
 * process's PATH with a new directory that holds only a link to `which`, and the install methods
 * put a fake spd-say there. The recording one appends to a log that calls() parses and
 * wait_for_calls() polls. The destructor restores PATH and deletes the directory. PATH belongs to
 * the whole process, so two fixtures must not overlap unless they are nested.
 */
#include "testing/speech/speech_tool.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/os/clock.h"
#include "platform/os/env.h"
#include "platform/os/json.h"
#include "platform/os/process.h"

namespace velka::speech::testing {
namespace fs = std::filesystem;

namespace {

std::filesystem::path find_on_path(const std::string& path_value, const std::string& name) {
  std::stringstream dirs(path_value);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    // An empty PATH entry stands for the current directory, as in a shell.
    const fs::path candidate = fs::path(dir.empty() ? "." : dir) / name;
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  throw std::runtime_error(name + " not found on PATH");
}

void write_executable(const fs::path& path, const std::string& text) {
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // is made executable.
  std::ofstream(path, std::ios::trunc) << text;
  fs::permissions(path, fs::perms::owner_all);
}

}  // namespace

SpeechToolFixture::SpeechToolFixture() {
  // Saved before PATH changes: the lookup of `which` below and the destructor both need the old
  // value.
  saved_path_ = platform::get_env_var("PATH").value;
  // The process id keeps parallel test processes apart, and the clock value separates fixtures
  // within one process.
  dir_ = fs::temp_directory_path() /
         ("velka-speech-" + std::to_string(platform::current_process_id()) + "-" +
          std::to_string(platform::monotonic_now().time_since_epoch().count()));
  fs::create_directories(dir_);
  log_ = dir_ / "calls.jsonl";
  fs::create_symlink(find_on_path(saved_path_, "which"), dir_ / "which");
  if (!platform::set_env_var("PATH", dir_.string()).ok()) throw std::runtime_error("set PATH");
}

SpeechToolFixture::~SpeechToolFixture() {
  (void)platform::set_env_var("PATH", saved_path_);
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// The script writes its arguments as one JSON line per call. The log path is inserted JSON-quoted,
// so quotes or backslashes in it stay valid inside the Python string.
void SpeechToolFixture::install_recording_tool() {
  // Absolute interpreter: the private PATH holds nothing else.
  write_executable(dir_ / "spd-say",
                   "#!/usr/bin/python3\n"
                   "import json, os, sys\n"
                   "args = [os.fsencode(a).decode('utf-8', 'replace') for a in sys.argv[1:]]\n"
                   "with open(" +
                       platform::json_write(platform::Json(log_.string())) +
                       ", 'a', encoding='utf-8') as log:\n"
                       "    log.write(json.dumps(args) + '\\n')\n");
}

void SpeechToolFixture::install_broken_tool() {
  // The file exists and is executable, so a lookup succeeds, but starting it fails because its
  // interpreter is missing.
  write_executable(dir_ / "spd-say", "#!/nonexistent/interpreter\n");
}

void SpeechToolFixture::remove_tool() {
  fs::remove(dir_ / "spd-say");
}

std::vector<std::vector<std::string>> SpeechToolFixture::calls() const {
  std::vector<std::vector<std::string>> result;
  // Before the first call there is no log file; the loop then reads nothing and the result is
  // empty.
  std::ifstream in(log_);
  std::string line;
  while (std::getline(in, line)) {
    auto parsed = platform::json_parse(line);
    if (!parsed.ok()) continue;  // a line still being written
    result.push_back(parsed->get<std::vector<std::string>>());
  }
  return result;
}

std::vector<std::vector<std::string>> SpeechToolFixture::wait_for_calls(size_t count) const {
  const auto deadline = platform::monotonic_now() + std::chrono::seconds(20);
  for (;;) {
    auto result = calls();
    // At the deadline this returns what there is, possibly fewer than `count` calls, so the caller
    // has to check the size.
    if (result.size() >= count || platform::monotonic_now() > deadline) return result;
    platform::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace velka::speech::testing
