#include "linedemo/linedemo.h"
#include "platform/process.h"

int main(int argc, char** argv) {
  platform::StartProgram(argc, argv);
  return linedemo::RunDemo();
}
