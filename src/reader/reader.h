// The reader: start-up and shutdown, the key loop, the section menu and the
// info box.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

namespace reader {

// Everything after the display is up: the modules in their order, the swap
// hooks, the viewer, and the end with exit code 0.  Never returns.
[[noreturn]] void RunReader();
// The modules' start-up in the entry sequence's order, with the swap hooks.
void InitModules();
void InitViewer();
void RunViewer();
void StartViewer();
void PadSectionNames();

void KeyLoop();

// Section menu and info box.
void SectionMenu();
platform::String80 MenuBarText(uint8_t side);
void ShowInfoBox();

}  // namespace reader
