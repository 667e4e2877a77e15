// What swapping adds to a child program's run, and how much of the reader's
// memory is resident before, during and after one.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "launcher/launcher.h"
#include "platform/dosprocess.h"
#include "platform/ems.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace {

std::string Root;
std::string Report;

long OwnMappingRssKb(const void* addr) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool inside = false;
  auto a = reinterpret_cast<unsigned long>(addr);
  while (std::getline(smaps, line)) {
    std::string first = line.substr(0, line.find(' '));
    if (!first.empty() && first.back() == ':') {
      if (inside && first == "Rss:") return std::stol(line.substr(4));
      continue;
    }
    size_t dash = first.find('-');
    if (dash == std::string::npos) continue;
    inside = a >= std::stoul(first.substr(0, dash), nullptr, 16) &&
             a < std::stoul(first.substr(dash + 1), nullptr, 16);
  }
  return -1;
}

long ReportedRss() {
  std::ifstream in(Report);
  std::string line;
  long rss = -1;
  while (std::getline(in, line))
    if (line.rfind("rss:", 0) == 0) rss = std::stol(line.substr(4));
  return rss;
}

void Setup() {
  if (!Root.empty()) return;
  char tmpl[] = "/tmp/swapbenchXXXXXX";
  Root = mkdtemp(tmpl);
  Report = Root + "/report.txt";
  std::system(("cp " + std::string(PROBE_PATH) + " " + Root + "/probe").c_str());
  setenv("READER_DRIVE_C", Root.c_str(), 1);
  setenv("PROBE_OUT", Report.c_str(), 1);
  platform::InitMemoryImage();
  platform::ResetConventionalMemory();
  launcher::InitSwapEngine();
  launcher::BindSwapHooks();
  platform::HeapAlloc(2000);
  // Every page of the image in use, as in a reader that has shown its issue.
  for (uint8_t* p = platform::DocumentArea(); p < platform::DocumentArea() + platform::kDocumentImageSize; ++p)
    *p = uint8_t(p - platform::DocumentArea());
}

enum Medium { kNone, kEms, kFile };

void RunChild(benchmark::State& state) {
  Setup();
  Medium medium = Medium(state.range(0));
  char addr[32];
  std::snprintf(addr, sizeof addr, "%lx", reinterpret_cast<unsigned long>(platform::ImageStart()));
  setenv("PROBE_ADDR", addr, 1);
  long before = 0, during = 0, after = 0;
  for (auto _ : state) {
    std::remove(Report.c_str());
    before = OwnMappingRssKb(platform::ImageStart());
    if (medium == kNone) {
      launcher::ExecPlain("C:\\probe", "");
    } else {
      launcher::Swap->UseEms = medium == kEms;
      if (!launcher::PrepareSwap(platform::HeapTop(), "C:\\rdswap1.$$$")) {
        state.SkipWithError("no medium");
        break;
      }
      launcher::ExecWithSwap("C:\\probe", "");
      launcher::ReleaseSwap();
    }
    after = OwnMappingRssKb(platform::ImageStart());
    during = ReportedRss();
  }
  state.counters["image_kB"] = double(platform::HeapTop() - platform::ImageStart()) / 1024;
  state.counters["rss_before_kB"] = double(before);
  state.counters["rss_during_kB"] = double(during);
  state.counters["rss_after_kB"] = double(after);
}

BENCHMARK(RunChild)->ArgName("medium")->Arg(kNone)->Arg(kEms)->Arg(kFile)->Unit(benchmark::kMillisecond);

// The save and the restore alone, without a child: what swapping costs.
void SaveAndRestore(benchmark::State& state) {
  Setup();
  Medium medium = Medium(state.range(0));
  unsetenv("PROBE_ADDR");
  for (auto _ : state) {
    launcher::Swap->UseEms = medium == kEms;
    launcher::PrepareSwap(platform::HeapTop(), "C:\\rdswap1.$$$");
    launcher::ExecWithSwap("C:\\nosuch", "");  // a start that fails at once
    launcher::ReleaseSwap();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 *
                          (platform::HeapTop() - platform::ImageStart()));
}

BENCHMARK(SaveAndRestore)->ArgName("medium")->Arg(kEms)->Arg(kFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!Root.empty()) std::system(("rm -rf " + Root).c_str());
  return 0;
}
