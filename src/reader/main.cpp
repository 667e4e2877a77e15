// The reader's entry point.
#include "document/image.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "reader/viewer.h"

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  platform::InitMemoryImage();
  // The issue is checked before the terminal is taken, so that a bad image
  // is reported on a normal screen.
  document::LoadIssue();
  platform::StartTerminalVideo();
  reader::RunReader();
}
