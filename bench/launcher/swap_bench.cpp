// What swapping adds to a child program's run, and how much of the reader's
// memory is resident before, during and after one.
#include <benchmark/benchmark.h>
#include <fcntl.h>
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

// Root and Report are shared by the whole run: Setup fills them at the first benchmark,
// ReportedRss reads the child's figures from Report, and main deletes the directory Root names. An
// empty Root means that Setup has not run yet.
std::string Root;
std::string Report;

// Resident kilobytes of [addr, addr + length) in this process (page map).
long OwnResidentKb(const void* addr, size_t length) {
  int fd = open("/proc/self/pagemap", O_RDONLY);
  if (fd < 0) return -1;
  long present = 0;
  auto a = reinterpret_cast<unsigned long>(addr);
  for (unsigned long at = a; at < a + length; at += platform::kPageSize) {
    uint64_t entry = 0;
    // The page map holds one 64-bit entry per page, indexed by page number: with 4096-byte pages,
    // address 0x5000 is page 5, whose entry starts at byte 40. A short read ends the count early
    // and keeps what was found so far.
    if (pread(fd, &entry, sizeof entry, off_t(at / platform::kPageSize * sizeof entry)) !=
        sizeof entry)
      break;
    // Bit 63 of an entry is set when the page is present in RAM.
    if (entry >> 63) ++present;
  }
  close(fd);
  return present * long(platform::kPageSize / 1024);
}

// Converts the page count in the child's report to kilobytes: 300 pages of 4096 bytes give 1200.
// The last matching line wins, and a missing file or line gives -1.
long ReportedRss() {
  std::ifstream in(Report);
  std::string line;
  long rss = -1;
  while (std::getline(in, line))
    if (line.rfind("pages:", 0) == 0) rss = std::stol(line.substr(6)) * long(platform::kPageSize / 1024);
  return rss;
}

void Setup() {
  // The library may call a benchmark function several times, so later calls keep the first
  // directory and memory image.
  if (!Root.empty()) return;
  // mkdtemp replaces the X characters in place, so this must be a writable array.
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
  std::snprintf(addr, sizeof addr, "%lx", reinterpret_cast<unsigned long>(platform::ResidentArea()));
  setenv("PROBE_ADDR", addr, 1);
  setenv("PROBE_LEN", std::to_string(platform::BlockSize()).c_str(), 1);
  long before = 0, during = 0, after = 0;
  for (auto _ : state) {
    // Without this, a child that wrote no report would leave the previous iteration's figure to be
    // read as its own.
    std::remove(Report.c_str());
    before = OwnResidentKb(platform::ResidentArea(), platform::BlockSize());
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
    after = OwnResidentKb(platform::ResidentArea(), platform::BlockSize());
    during = ReportedRss();
  }
  state.counters["block_kB"] = double(platform::BlockSize()) / 1024;
  state.counters["image_kB"] = double(platform::HeapTop() - platform::ImageStart()) / 1024;
  // The three resident figures are overwritten in each iteration, so the counters show the last
  // one, not an average.
  state.counters["rss_before_kB"] = double(before);
  state.counters["rss_during_kB"] = double(during);
  state.counters["rss_after_kB"] = double(after);
}

BENCHMARK(RunChild)->ArgName("medium")->Arg(kNone)->Arg(kEms)->Arg(kFile)->Unit(benchmark::kMillisecond);

// The save and the restore alone, without a child: what swapping costs.
void SaveAndRestore(benchmark::State& state) {
  Setup();
  Medium medium = Medium(state.range(0));
  // RunChild sets these in the same process, and they would otherwise still be in the environment
  // here.
  unsetenv("PROBE_ADDR");
  unsetenv("PROBE_LEN");
  for (auto _ : state) {
    launcher::Swap->UseEms = medium == kEms;
    launcher::PrepareSwap(platform::HeapTop(), "C:\\rdswap1.$$$");
    launcher::ExecWithSwap("C:\\nosuch", "");  // a start that fails at once
    launcher::ReleaseSwap();
  }
  // The factor 2 counts the span from ImageStart to HeapTop once for the save and once for the
  // restore.
  state.SetBytesProcessed(int64_t(state.iterations()) * 2 *
                          (platform::HeapTop() - platform::ImageStart()));
}

BENCHMARK(SaveAndRestore)->ArgName("medium")->Arg(kEms)->Arg(kFile)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Root is still empty when no benchmark ran, for instance when a filter matched none, and then
  // there is nothing to delete.
  if (!Root.empty()) std::system(("rm -rf " + Root).c_str());
  return 0;
}
