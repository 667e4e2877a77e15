// The reader's entry point.
#include "document/image.h"
#include "platform/memory.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  platform::InitMemoryImage();
  document::LoadIssue();
  platform::Halt(0);
}
