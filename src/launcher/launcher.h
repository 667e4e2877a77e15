// Running the programs the text names, and swapping the reader out meanwhile.
#pragma once

#include <cstdint>

namespace launcher {

// The swap engine's start-up: keeps the exit handler it finds and installs
// its own, which releases a medium still held.
void InitSwapEngine();
// Binds the three swap hooks and sets UseEms (the entry point's steps 2 and 3).
void BindSwapHooks();

// The X key.
void SelectProgram();

}  // namespace launcher
