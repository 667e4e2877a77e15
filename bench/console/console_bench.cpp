// Full-screen writing and the info box's save and restore, on the headless
// display (no presentation cost: only the console's own work).
#include <benchmark/benchmark.h>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "platform/display.h"
#include "platform/memory.h"

namespace {

// Runs once at the top of each benchmark, ahead of its timed loop, so set-up stays out of the
// figures. The memory image and the headless display come up before the console units, and
// SetupScreen runs last.
void Start(platform::Adapter adapter, int rows) {
  platform::InitMemoryImage();
  platform::StartHeadlessVideo(adapter, rows);
  console::InitConsoleOutput();
  console::InitVideo();
  console::InitRegions();
  console::InitKeyboard();
  console::SetupScreen();
}

void FullScreenFastWrite(benchmark::State& state, platform::Adapter adapter) {
  Start(adapter, 50);
  platform::String80 line;
  // The alphabet repeats to fill all 80 columns: i = 25 gives Z, i = 26 gives A again.
  for (int i = 0; i < 80; ++i) line.Append(uint8_t('A' + i % 26));
  for (auto _ : state) {
    for (uint8_t row = 1; row <= 50; ++row) console::FastWrite(1, row, 0x1F, line);
    benchmark::ClobberMemory();
  }
  // One item is one character cell, so an iteration counts 80 * 50 = 4000.
  state.SetItemsProcessed(state.iterations() * 80 * 50);
}

void InfoBoxSaveRestore(benchmark::State& state, platform::Adapter adapter) {
  Start(adapter, 25);
  // Both corners are inclusive: columns 8 to 72 make 65, rows 6 to 20 make 15, and at two bytes a
  // cell that is 1950 bytes.
  static uint8_t buffer[65 * 15 * 2];
  for (auto _ : state) {
    console::SaveArea(8, 6, 72, 20, buffer);
    console::RestoreArea(8, 6, 72, 20, buffer);
    benchmark::ClobberMemory();
  }
  // Each cell counts once per iteration, though it is both saved and restored.
  state.SetItemsProcessed(state.iterations() * 65 * 15);
}

void InfoBoxOpenClose(benchmark::State& state) {
  Start(platform::Adapter::Vga, 25);
  for (auto _ : state) {
    console::OpenBox(8, 6, 72, 20, 15, 1, 1);
    console::CloseBox();
  }
}

BENCHMARK_CAPTURE(FullScreenFastWrite, Vga, platform::Adapter::Vga);
BENCHMARK_CAPTURE(FullScreenFastWrite, CgaRetraceWaits, platform::Adapter::Cga);
BENCHMARK_CAPTURE(InfoBoxSaveRestore, Vga, platform::Adapter::Vga);
BENCHMARK_CAPTURE(InfoBoxSaveRestore, CgaRetraceWaits, platform::Adapter::Cga);
BENCHMARK(InfoBoxOpenClose);

}  // namespace

BENCHMARK_MAIN();
