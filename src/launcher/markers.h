// Program markers: lines that name a program the reader can start.
//
// A marker's decoded text is "[X", up to two switches ("-P", "-S", any case,
// blanks before each), anything up to the first ":", the command, "]", and
// the visible text.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

namespace launcher {

bool IsMarkerLine(uint16_t line);
uint8_t MarkerLength(platform::TextRef text);

// What a marker's prefix holds.  Positions are 1-based in the decoded text;
// the command is text[CommandStart .. CommandStart + CommandLength - 1].
struct MarkerParts {
  bool NoPause;
  bool NoSwap;
  uint8_t CommandStart;   // 0 when there is no ":"
  uint8_t CommandLength;  // 0 when the command is missing or unclosed
};

// Reads the switches and finds the command of a text that begins "[X".
// Both flags are cleared first.  False for a text that is not a marker or
// is malformed: no ":", no closing "]", or an empty command (":]"); the
// switches read so far are still reported.
bool ScanMarker(platform::TextRef text, MarkerParts& parts);

}  // namespace launcher
