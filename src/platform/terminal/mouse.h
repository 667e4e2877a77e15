// Mouse reports a terminal sends once mouse reporting is on: the SGR form
// (mode 1006, "CSI < b ; x ; y M" or "m") and the older X10 form ("CSI M"
// and three bytes), for terminals without the first.
#pragma once

#include <cstdint>

namespace platform::terminal {

// Reporting of presses, releases and the wheel (1000) in the SGR form
// (1006); terminals without the form report in the X10 one.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

enum class MouseKind : uint8_t { None, Press, WheelUp, WheelDown };

// Only what the reader acts on: a press of the left button (with or without
// Ctrl or Alt) and a wheel step.  Releases, other buttons, motion and drags
// are None.  Cells count from 1.
struct MouseEvent {
  MouseKind Kind = MouseKind::None;
  int Column = 0, Row = 0;
  bool operator==(const MouseEvent&) const = default;
};

// The parameter bytes between "CSI <" and the final byte, and that byte
// ('M' press, 'm' release).  Anything but three decimal numbers is None.
MouseEvent SgrMouse(const uint8_t* params, int length, uint8_t final);

// The three bytes after "CSI M": button, column and row, each plus 32.
MouseEvent X10Mouse(uint8_t button, uint8_t column, uint8_t row);

}  // namespace platform::terminal
