// A global search that finds nothing in the largest issue, in process: the
// reader's scan beside a peer doing like work on the same text (decoded
// beforehand, as a file of text would be): each line upper-cased and
// searched with memmem, as a case-blind grep does.
#include <benchmark/benchmark.h>
#include <string.h>

#include <cstdlib>
#include <string>
#include <vector>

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

void BM_PeerOverDecodedText(benchmark::State& state) {
  benchsetup::StartWithMaxImage();
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (uint16_t n = 1; n <= document::Header().LineCount(); ++n) {
    lines.push_back(std::string(document::LineText(n, false).View()));
    bytes += lines.back().size();
  }
  const size_t patternLength = std::strlen(kPattern);
  char upper[256];
  for (auto _ : state) {
    const void* hit = nullptr;
    for (const std::string& line : lines) {
      for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        upper[i] = c >= 'a' && c <= 'z' ? char(c - 32) : c;
      }
      hit = memmem(upper, line.size(), kPattern, patternLength);
      if (hit) break;
    }
    benchmark::DoNotOptimize(hit);
  }
  state.counters["decoded_bytes"] = double(bytes);
  state.counters["ns_per_byte"] = benchmark::Counter(
      double(bytes) * double(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PeerOverDecodedText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
