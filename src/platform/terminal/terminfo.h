// The terminal's capabilities from the terminfo database, for the screen
// writer: the strings ready to send, the parameterised ones expanded on use.
#pragma once

#include <string>
#include <string_view>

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
  // When the database lacks TERM and a built-in description of its family
  // stands in: the line to tell the user once the screen is given back.
  std::string Note;

  bool Alternate() const { return !EnterAlternate.empty() && !ExitAlternate.empty(); }
};

// Reads the entry for name (the TERM setting when null) into caps from the
// terminfo database or, when it has none, from the built-in description of
// the name's family; false for no name, an empty one, or "dumb" unknown to
// the database.
bool LoadCapabilities(const char* name, Capabilities& caps);

// The built-in description of that name (see FamilyOf), with the ANSI
// colours of xterm's when asked for; false for a name not built in.
bool LoadBuiltInCapabilities(std::string_view name, bool ansiColours, Capabilities& caps);

// The built-in description that stands in for a terminal the database lacks:
// the name itself when built in (xterm-256color, xterm, screen-256color,
// tmux-256color, linux, vt220, vt100); xterm-256color for names ending in
// -256color, for the common emulators' names, or with COLORTERM=truecolor or
// 24bit; screen-256color for screen* and tmux*; linux for linux*; vt100
// otherwise.
std::string FamilyOf(std::string_view term, std::string_view colourTerm);

// A terminfo source value ("\E[%i%p1%d;%p2%dH", "^G") as its bytes.
std::string DecodeEscapes(std::string_view text);

// A template with its parameters filled in and its padding done.
std::string Expand(const std::string& capability, int p1, int p2 = 0);

}  // namespace platform::terminal
