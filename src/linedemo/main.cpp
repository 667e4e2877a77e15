#include <cstdio>
#include <string>

#include "linedemo/linedemo.h"
#include "platform/process.h"
#include "platform/vga.h"

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  // A snapshot folder that is not one is said before the screen changes.
  std::string problem = platform::SnapshotSettingProblem();
  if (!problem.empty()) {
    std::fprintf(stderr, "linedemo: %s\n", problem.c_str());
    return 1;
  }
  return linedemo::RunDemo();
}
