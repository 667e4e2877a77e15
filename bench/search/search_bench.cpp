// A global search that finds nothing in the largest issue: the reader's scan
// beside memmem over the same text decoded beforehand, and beside grep over
// the dump.
#include <benchmark/benchmark.h>
#include <string.h>

#include <cstdlib>

#include "benchsetup.h"

namespace {

constexpr const char* kPattern = "QZXJ NOWHERE";

uint64_t DecodedBytes() {
  uint64_t total = 0;
  for (uint16_t n = 1; n <= document::Header().LineCount(); ++n)
    total += uint64_t(document::LineText(n, false).Len());
  return total;
}

void BM_GlobalScanNotFound(benchmark::State& state) {
  benchsetup::StartWithMaxImage();
  search::SearchState& s = *search::Search;
  s.Text = kPattern;
  s.Pattern = kPattern;
  s.Global = true;
  s.FirstLine = 1;
  s.LastLine = document::Header().LineCount();
  s.ResumeLine = 1;
  const uint64_t bytes = DecodedBytes();
  for (auto _ : state) benchsetup::Drive([] { search::FindText(true); });
  state.counters["lines"] = s.LastLine;
  state.counters["decoded_bytes"] = double(bytes);
  state.counters["ns_per_byte"] = benchmark::Counter(
      double(bytes) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GlobalScanNotFound)->Unit(benchmark::kMillisecond);

void BM_MemmemOverDecodedText(benchmark::State& state) {
  benchsetup::StartWithMaxImage();
  std::string text;
  for (uint16_t n = 1; n <= document::Header().LineCount(); ++n) {
    platform::String255 line = console::UpcaseText(document::LineText(n, false));
    text.append(line.View());
    text += '\n';
  }
  for (auto _ : state) {
    void* hit = memmem(text.data(), text.size(), kPattern, std::strlen(kPattern));
    benchmark::DoNotOptimize(hit);
  }
  state.counters["ns_per_byte"] = benchmark::Counter(
      double(text.size()) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_MemmemOverDecodedText)->Unit(benchmark::kMillisecond);

// grep -c over `mkissue dump`, process start included.
void BM_GrepOverDump(benchmark::State& state) {
  std::string dump = "/tmp/search_bench_dump.txt";
  std::string make = std::string(MAG_BIN_DIR) + "/mkissue dump " + MAG_MAX_IMAGE + " > " + dump;
  if (std::system(make.c_str()) != 0) {
    state.SkipWithError("mkissue dump failed");
    return;
  }
  std::string grep = std::string("grep -c -i '") + kPattern + "' " + dump + " > /dev/null";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(grep.c_str()));
  std::remove(dump.c_str());
}
BENCHMARK(BM_GrepOverDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
