#include <cstdio>
#include <string>
#include <string_view>

#include "linedemo/linedemo.h"
#include "platform/backend.h"
#include "platform/process.h"
#include "platform/vga.h"
#include "platform/vgapng.h"

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  platform::InstallBackend(platform::MakeBackend());
  platform::SetSnapshotWriter(platform::WriteVgaPng);
  // A snapshot folder that is not one is said before the screen changes.
  std::string problem = platform::SnapshotSettingProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "linedemo: %s\n", problem.c_str());
    return 1;
  }
  int code = linedemo::RunDemo();
  // Back in text mode, where it stays readable: a snapshot that was asked
  // for and not written.
  std::string_view fault = platform::SnapshotFault();
  if (!fault.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "linedemo: %.*s\n", int(fault.size()), fault.data());
    return code == 0 ? 1 : code;
  }
  return code;
}
