// Start-up choices of the back ends (the adapter and the rows the settings ask
// for), and the check of the settings the reader reads from the environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/bios.h"

namespace platform {

// READER_ADAPTER: "vga" (also when unset), "ega", "cga", "mono", in any
// case; nothing for another value.
std::optional<Adapter> AdapterSetting(std::string_view value);
// The adapter to show: the one READER_ADAPTER names; unset, a VGA, or the
// monochrome adapter on a terminal without colours (colours 0, as
// Capabilities has it), whose look is made for one colour.
Adapter ChooseAdapter(std::string_view setting, int terminalColours);

// The row count from READER_ROWS: 25, 43 or 50 is that PC mode, whatever
// the terminal's height; "fit" (also when unset or unknown) is FitRows.
// Within what the adapter can show: 25 on mono and CGA, at most 43 on an EGA.
int ChooseRows(std::string_view setting, int terminalRows, Adapter adapter);
// Whether READER_ROWS asks for the terminal's height (taken again when it
// is resized).
bool FitsTerminal(std::string_view setting, Adapter adapter);
// The terminal's height as a tuned text mode: 24 to 50 rows on a VGA (a
// taller terminal shows 50 at its top, a shorter one 24 with the size
// notice), 24 to 43 on an EGA, 25 on mono and CGA; 25 when unknown (0).
int FitRows(int terminalRows, Adapter adapter);

// READER_SECURE=1: for an issue from elsewhere, X runs no program and T
// writes only a file of the current folder.
bool SecureMode();
// READER_LINE, the line the reader opens the text at instead of its menu;
// 0 when it is unset (or not understood, which the start refuses).
int StartLine();
// Whether a file name the user typed names a file of the current folder:
// no folder, no drive, no "..".
bool NameInCurrentFolder(std::string_view name);

// The first of the reader's settings whose value it does not understand,
// as the line to report ("READER_ROWS=44 is not understood: it takes ..."),
// or "" when all are understood.  lookup gives a setting's value, "" when
// unset.
std::string SettingsProblem(std::string_view (*lookup)(const char* name));

}  // namespace platform
