#include <cstdio>
#include <string_view>

#include "linedemo/linedemo.h"
#include "platform/process.h"
#include "platform/vga.h"

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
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
