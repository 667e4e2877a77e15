// Output: the range question, file output and printing.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/shortstring.h"

namespace output {

// The printer channel's start-up (LPT1 opened in raw mode); also places the
// output's variables.
void InitPrinterChannel();

void SendToFile();
void PrintText();

}  // namespace output
