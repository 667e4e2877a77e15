// Start-up choices of the terminal back end.
#pragma once

#include <string_view>

#include "platform/bios.h"

namespace platform::terminal {

// READER_ADAPTER: "vga" (also when unset or unknown), "ega", "cga", "mono".
Adapter AdapterSetting(std::string_view value);

// The row count from READER_ROWS (25, 43, 50) or else from the terminal's
// height (50 if it has 50 rows or more, 43 if 43 or more, else 25), within
// what the adapter can show: 25 on mono and CGA, at most 43 on an EGA.
int ChooseRows(std::string_view setting, int terminalRows, Adapter adapter);

}  // namespace platform::terminal
