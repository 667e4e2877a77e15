// Start-up choices of the terminal back end, and the check of the settings
// the reader reads from the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bios.h"

namespace platform::terminal {

// READER_ADAPTER: "vga" (also when unset), "ega", "cga", "mono", in any
// case; nothing for another value.
std::optional<Adapter> AdapterSetting(std::string_view value);

// The row count from READER_ROWS (25, 43, 50) or else (unset, "fit") from
// the terminal's height (50 if it has 50 rows or more, 43 if 43 or more,
// else 25), within what the adapter can show: 25 on mono and CGA, at most
// 43 on an EGA.
int ChooseRows(std::string_view setting, int terminalRows, Adapter adapter);

// The first of the reader's settings whose value it does not understand,
// as the line to report ("READER_ROWS=44 is not understood: it takes ..."),
// or "" when all are understood.  lookup gives a setting's value, "" when
// unset.
std::string SettingsProblem(std::string_view (*lookup)(const char* name));

}  // namespace platform::terminal
