// The terminal back end (backend.h): screen memory on the user's terminal
// (terminal.cpp), linedemo's VGA there too (vgaterminal.cpp), and prints to
// a ".pdf" name handed to prn2pdf (vprinter/job.h).
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform::terminal {

std::unique_ptr<Backend> MakeTerminalBackend();

}  // namespace platform::terminal
