// The reader's entry point.
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  platform::Halt(0);
}
