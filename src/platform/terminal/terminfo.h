// The terminal's capabilities from the terminfo database, for the screen
// writer: the strings ready to send, the parameterised ones expanded on use.
#pragma once

#include <string>

namespace platform::terminal {

struct Capabilities {
  // Ready to send ("" when the terminal has none).
  std::string Clear, ExitAttributes, OriginalColours, Bold, Blink, Underline, Reverse;
  std::string EraseLine, CarriageReturn, Down, ScrollForward, ScrollReverse, DeleteLine, InsertLine;
  std::string CursorHidden, CursorNormal, EnterAlternate, ExitAlternate, Bell;
  // Templates taking parameters ("" when absent).
  std::string CursorAddress, ScrollRegion, Foreground, Background, Right, Column, Repeat;
  std::string DeleteLines, InsertLines, DownBy, UpBy;
  bool BackColourErase = false;  // erasing fills with the current background
  bool AutoMargin = false, EatNewline = false;
  int Colours = 0;  // 16, 8 or 0 (none usable)
  int Lines = 0, Columns = 0;

  bool Alternate() const { return !EnterAlternate.empty() && !ExitAlternate.empty(); }
};

// Reads the entry for name (the TERM setting when null) into caps; false for
// a terminal the database does not know.
bool LoadCapabilities(const char* name, Capabilities& caps);

// A template with its parameters filled in and its padding done.
std::string Expand(const std::string& capability, int p1, int p2 = 0);

}  // namespace platform::terminal
