// The update chunk's own cost: Base64 decoding and the append to the download file, on chunks
// of 1 MiB of Base64 text as a page passes them, beside `base64 -d` of the same text in the same
// run. Rates are of Base64 text read (MB/s = 10^6 bytes per second).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/os/file.h"
#include "platform/os/process.h"
#include "src/main/updater/base64_chunk.h"
#include "src/main/updater/update_commands.h"

namespace {

namespace fs = std::filesystem;
using velka::updater::UpdateSlot;

constexpr size_t kChunkText = 1 << 20;  // Base64 characters per chunk
constexpr int kChunksForTool = 64;

std::string encode(const std::string& bytes) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve(bytes.size() / 3 * 4);
  for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) |
                       (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                       static_cast<uint8_t>(bytes[i + 2]);
    for (int s = 18; s >= 0; s -= 6) text.push_back(kAlphabet[(v >> s) & 63]);
  }
  return text;
}

// One chunk of 1 MiB of Base64 text (of random bytes), as a page's encoder writes it.
const std::string& chunk_text() {
  static const std::string text = [] {
    std::mt19937_64 random(7);
    std::string bytes(kChunkText / 4 * 3, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return encode(bytes);
  }();
  return text;
}

// A scratch folder under the temporary directory, removed at exit.
struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "velka-bench-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};
Scratch& scratch() {
  static Scratch s;
  return s;
}

void report_rate(benchmark::State& state, size_t bytes_per_iteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes_per_iteration));
  state.counters["MB/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * bytes_per_iteration) / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_DecodeOnly(benchmark::State& state) {
  const std::string& text = chunk_text();
  auto buffer = std::make_unique<char[]>(velka::updater::decoded_capacity(text.size()));
  for (auto _ : state) {
    auto size = velka::updater::decode_base64_into(text, buffer.get());
    benchmark::DoNotOptimize(size);
  }
  report_rate(state, text.size());
}
BENCHMARK(BM_DecodeOnly);

// What velka_update_chunk does besides the event: decode, open, append, close.
void BM_DecodeAndAppend(benchmark::State& state) {
  const std::string& text = chunk_text();
  UpdateSlot slot;
  auto path = velka::updater::update_begin(slot, "bench.deb", 0, scratch().path);
  if (!path) {
    state.SkipWithError(path.error().text.c_str());
    return;
  }
  int since_reset = 0;
  for (auto _ : state) {
    auto received = velka::updater::update_chunk(slot, text, {});
    if (!received) {
      state.SkipWithError(received.error().text.c_str());
      break;
    }
    if (++since_reset == 256) {  // keep the file below 192 MiB
      state.PauseTiming();
      (void)velka::updater::update_begin(slot, "bench.deb", 0, scratch().path);
      since_reset = 0;
      state.ResumeTiming();
    }
  }
  report_rate(state, text.size());
}
BENCHMARK(BM_DecodeAndAppend)->UseRealTime();

// The system's base64 -d over 64 chunks' worth of the same text, output to a file beside.
void BM_SystemBase64Decode(benchmark::State& state) {
  const fs::path in = scratch().path / "tool-input.b64";
  const fs::path out = scratch().path / "tool-output.bin";
  {
    std::ofstream file(in, std::ios::binary);
    for (int i = 0; i < kChunksForTool; ++i) file << chunk_text();
  }
  const std::string command = "base64 -d '" + in.string() + "' > '" + out.string() + "'";
  for (auto _ : state) {
    auto status = velka::platform::run_and_wait("sh", {"-c", command});
    if (!status || !status->success()) {
      state.SkipWithError("base64 -d failed");
      break;
    }
  }
  report_rate(state, chunk_text().size() * kChunksForTool);
}
BENCHMARK(BM_SystemBase64Decode)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
