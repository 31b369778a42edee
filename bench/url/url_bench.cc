// URL parsing speed over the inputs of the conformance data (each with its base, when it has
// one), and href serialization of the URLs that parse. Prints URLs per second; asserts nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/url/url.h"

namespace {

using velka::platform::Result;
using velka::platform::Url;

// The base is kept already parsed, so the timed loops pay only for parsing the input.
struct Case {
  std::string input;
  std::shared_ptr<Url> base;  // none when the case has no base
};

// Reads the conformance file from VELKA_TESTDATA, or from the compiled-in folder when that is not
// set. A missing or malformed file gives an empty list, which the benchmarks report as an error.
std::vector<Case> load_cases() {
  const char* dir = std::getenv("VELKA_TESTDATA");
  const std::string path =
      std::string(dir != nullptr ? dir : VELKA_DEFAULT_TESTDATA) + "/wpt-url/urltestdata.json";
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  // With exceptions off, bad or empty text gives a discarded value, which fails the array check
  // below.
  const nlohmann::json data = nlohmann::json::parse(text.str(), nullptr, false);
  std::vector<Case> cases;
  if (!data.is_array()) return cases;
  for (const nlohmann::json& test : data) {
    // The array also holds plain strings, used as comments between the cases.
    if (!test.is_object()) continue;
    // The const operator[] does not add missing keys, so each object must have both `input` and
    // `base`. The input must be a string; the base may be null.
    Case c{test["input"].get<std::string>(), nullptr};
    if (test["base"].is_string()) {
      Result<Url> base = velka::platform::url_parse(test["base"].get<std::string>());
      if (!base) continue;  // the constructor would fail before parsing the input
      c.base = std::make_shared<Url>(std::move(*base));
    }
    cases.push_back(std::move(c));
  }
  return cases;
}

// Loaded once and shared. Both benchmarks call this before their timed loop, so reading the file
// is not measured.
const std::vector<Case>& cases() {
  static const std::vector<Case> loaded = load_cases();
  return loaded;
}

// One iteration parses the whole list. Inputs that are meant to fail are timed and counted like
// the others.
void BM_UrlParse(benchmark::State& state) {
  const std::vector<Case>& all = cases();
  if (all.empty()) {
    state.SkipWithError("urltestdata.json not found (set VELKA_TESTDATA)");
    return;
  }
  for (auto _ : state) {
    for (const Case& c : all) {
      // `get()` gives a null pointer for a case without a base.
      Result<Url> url = velka::platform::url_parse(c.input, c.base.get());
      benchmark::DoNotOptimize(url);
    }
  }
  // Iterations times cases: 10 passes over 800 cases count as 8000 URLs, which kIsRate then
  // divides by the elapsed time.
  const auto urls = static_cast<double>(state.iterations() * all.size());
  state.counters["URLs/s"] = benchmark::Counter(urls, benchmark::Counter::kIsRate);
  state.counters["URLs"] = static_cast<double>(all.size());
}
BENCHMARK(BM_UrlParse);

// Parses again in each pass, so the cost of serializing is the difference from BM_UrlParse. The
// rate still counts all cases, including those that fail to parse and are not serialized.
void BM_UrlParseAndSerialize(benchmark::State& state) {
  const std::vector<Case>& all = cases();
  if (all.empty()) {
    state.SkipWithError("urltestdata.json not found (set VELKA_TESTDATA)");
    return;
  }
  for (auto _ : state) {
    for (const Case& c : all) {
      Result<Url> url = velka::platform::url_parse(c.input, c.base.get());
      if (url) benchmark::DoNotOptimize(velka::platform::url_string(*url));
    }
  }
  const auto urls = static_cast<double>(state.iterations() * all.size());
  state.counters["URLs/s"] = benchmark::Counter(urls, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UrlParseAndSerialize);

}  // namespace
