// The slow and the fast line routine over the 25,000 lines of the largest
// suggested run, per pixel.  The ratio shows that the two were not merged.
#include <benchmark/benchmark.h>

#include <vector>

#include "linedemo/linedemo.h"

namespace {

struct Line {
  double a, b, row;
  uint8_t colour;
};

const std::vector<Line>& Lines() {
  static std::vector<Line> lines = [] {
    std::vector<Line> v;
    linedemo::ResetRandom();
    for (int i = 0; i < 25000; ++i) {
      Line l;
      l.a = linedemo::NextRandom() % 320;
      l.b = linedemo::NextRandom() % 320;
      l.row = linedemo::NextRandom() % 200;
      l.colour = uint8_t(linedemo::NextRandom() % 256);
      if (l.a > l.b) linedemo::SwapEnds(l.a, l.b);
      v.push_back(l);
    }
    return v;
  }();
  return lines;
}

int64_t Pixels() {
  int64_t n = 0;
  for (const Line& l : Lines()) n += int64_t(l.b - l.a) + 1;
  return n;
}

void Run(benchmark::State& state, void (*draw)(double, double, double, uint8_t)) {
  const auto& lines = Lines();
  for (auto _ : state)
    for (const Line& l : lines) draw(l.a, l.b, l.row, l.colour);
  state.SetItemsProcessed(state.iterations() * Pixels());
}

void BM_SlowHLine(benchmark::State& state) { Run(state, linedemo::SlowHLine); }
void BM_FastHLine(benchmark::State& state) { Run(state, linedemo::FastHLine); }
BENCHMARK(BM_SlowHLine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastHLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
