// Placeholder until file output and printing land.
#include "output/output.h"

namespace output {
void InitPrinterChannel() {}
void SendToFile() {}
void PrintText() {}
}  // namespace output
