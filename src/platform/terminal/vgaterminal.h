// linedemo's VGA on the terminal: mode 13h in half blocks of the terminal's
// 256 colours, the text console on standard input and output.
#pragma once

#include "platform/vgahost.h"

namespace platform::terminal {

VgaHost& TerminalVga();

}  // namespace platform::terminal
