// Attribute bytes as terminal colours and renditions.
#pragma once

#include <cstdint>

namespace platform::terminal {

// The terminal's ANSI colour index for PC colour 0-15 (the PC counts
// blue, green, red as bits 0-2; ANSI counts red, green, blue).
int AnsiColour(int pcColour);

// How one cell looks on the terminal.  Fg and Bg are ANSI indices below
// the terminal's colour count (both 0 when it has no colours).
struct CellLook {
  int Fg = 7, Bg = 0;
  bool Bold = false, Blink = false, Underline = false, Reverse = false;
  bool operator==(const CellLook&) const = default;
};

// colours: the terminal's colour count (16 or more, 8, or 0 for none).
// blink: attribute bit 7 blinks instead of brightening the background.
// mono: a monochrome adapter, whose attributes mean intensity, underline
// and reverse rather than colours.
CellLook LookOf(uint8_t attr, bool blink, int colours, bool mono);

}  // namespace platform::terminal
