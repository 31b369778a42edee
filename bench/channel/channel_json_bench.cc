// Reading a call's arguments: the channel's own reader against nlohmann/json on the updater's
// 1 MiB Base64 chunk and on a small argument object.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "platform/os/json.h"
#include "platform/webview/channel_json.h"

namespace {

// The fixed seed gives the same text on every run, so results can be compared. The alphabet has no
// quote or backslash, so the text needs no JSON escaping and the string is one long unescaped run.
std::string base64_chunk_args() {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::mt19937 random(7);
  std::string data(1 << 20, 'A');
  for (auto& c : data) c = kAlphabet[random() % 64];
  return "{\"data\":\"" + data + "\"}";
}

// Built on the first call and then shared, so the three 1 MiB benchmarks work on identical bytes.
const std::string& chunk() {
  static const std::string kChunk = base64_chunk_args();
  return kChunk;
}

// Has a number and multi-byte UTF-8 text beside the ASCII, unlike the large chunk.
constexpr char kSmall[] = R"({"lang":"fa-IR","rate":1,"text":"سلام، این یک آزمایش است"})";

void BM_ChannelReader_1MiB(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(velka::platform::webview_detail::read_json(chunk()));
  // Counts the whole argument object: 1,048,576 characters of data plus 11 of JSON around them.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk().size()));
}
BENCHMARK(BM_ChannelReader_1MiB);

void BM_Nlohmann_1MiB(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velka::platform::Json::parse(chunk()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk().size()));
}
BENCHMARK(BM_Nlohmann_1MiB);

// A yardstick for the two readers: one plain copy of the same bytes, including the new string's
// allocation and release.
void BM_Memcpy_1MiB(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy(chunk());
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * chunk().size()));
}
BENCHMARK(BM_Memcpy_1MiB);

// The small cases report time per call only, since at this size fixed costs matter more than
// throughput.
void BM_ChannelReader_Small(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velka::platform::webview_detail::read_json(kSmall));
}
BENCHMARK(BM_ChannelReader_Small);

void BM_Nlohmann_Small(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(velka::platform::Json::parse(kSmall));
}
BENCHMARK(BM_Nlohmann_Small);

}  // namespace

BENCHMARK_MAIN();
