// The whole largest issue written to a file and printed to a file
// destination, in process on the headless display: the work without the
// terminal.  What the user waits for, terminal included, is pty_bench's
// "T, W" figure.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "../search/benchsetup.h"
#include "platform/printer.h"

namespace {

const std::string kFolder = "/tmp";

void BM_SendWholeIssueToFile(benchmark::State& state) {
  benchsetup::StartWithMaxImage();
  std::string name = kFolder + "/output_bench_issue.txt";
  std::remove(name.c_str());
  std::string keys = "W" + name + "\r";
  for (auto _ : state) {
    platform::QueueText(keys.c_str());
    benchsetup::Drive(output::SendToFile);
    state.PauseTiming();
    std::remove(name.c_str());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SendWholeIssueToFile)->Unit(benchmark::kMillisecond);

void BM_PrintWholeIssueToFile(benchmark::State& state) {
  std::string name = kFolder + "/output_bench_lpt1.prn";
  setenv("READER_PRINTER", name.c_str(), 1);
  benchsetup::StartWithMaxImage();
  std::remove(name.c_str());
  for (auto _ : state) {
    platform::QueueText("\rW\r\r\r");  // Epson, whole, 66 lines, no pause, box characters kept
    benchsetup::Drive(output::PrintText);
    state.PauseTiming();
    platform::ClosePrinterChannel();
    std::remove(name.c_str());
    platform::OpenPrinterChannel();
    state.ResumeTiming();
  }
  unsetenv("READER_PRINTER");
}
BENCHMARK(BM_PrintWholeIssueToFile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
