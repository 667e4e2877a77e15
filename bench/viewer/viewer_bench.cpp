// Time from a key to the screen being presented, in-process on the headless
// display: the key loop reads the key, carries it out, refreshes the
// position and waits for the next key, where the display presents.
#include <benchmark/benchmark.h>

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "sample_issue.h"
#include "reader/reader.h"
#include "viewer/viewer.h"

namespace {

void StartReader(int rows) {
  static char name[] = "reader";
  static char* argv[] = {name, nullptr};
  platform::StartProgram(1, argv);
  platform::SetExitHandler(nullptr);
  platform::InitMemoryImage();
  viewerbench::SampleIssue(1600).Install();
  platform::StartHeadlessVideo(platform::Adapter::Vga, rows);
  platform::SetEndsThrow(true);
  try {
    reader::RunReader();
  } catch (const platform::ScriptEnded&) {
  }
}

// One key through the loop up to the next presentation.
void PressKey(platform::ScriptKey key) {
  platform::QueueKeys(&key, 1);
  try {
    reader::KeyLoop();
  } catch (const platform::ScriptEnded&) {
  }
}

// Alternates a key with its opposite so that every press moves.
void KeyToPresent(benchmark::State& state, uint8_t forward, uint8_t back) {
  const int rows = int(state.range(0));
  StartReader(rows);
  for (int i = 0; i < 100; ++i) PressKey({0, 0x50});  // away from the top
  const int before = platform::PresentCount();
  bool ahead = false;
  for (auto _ : state) {
    PressKey({0, ahead ? back : forward});
    ahead = !ahead;
  }
  state.counters["presents_per_key"] =
      benchmark::Counter(double(platform::PresentCount() - before) / double(state.iterations()));
}

void BM_LineDownUp(benchmark::State& state) { KeyToPresent(state, 0x50, 0x48); }
void BM_PageDownUp(benchmark::State& state) { KeyToPresent(state, 0x51, 0x49); }
void BM_SidewaysStep(benchmark::State& state) { KeyToPresent(state, 0x4D, 0x4B); }

// The same cycle for a key that does nothing: the loop's own cost.
void BM_IgnoredKey(benchmark::State& state) { KeyToPresent(state, 0x3B, 0x3B); }

}  // namespace

BENCHMARK(BM_LineDownUp)->Arg(25)->Arg(50);
BENCHMARK(BM_PageDownUp)->Arg(25)->Arg(50);
BENCHMARK(BM_SidewaysStep)->Arg(25)->Arg(50);
BENCHMARK(BM_IgnoredKey)->Arg(25)->Arg(50);
BENCHMARK_MAIN();
