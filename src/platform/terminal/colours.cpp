/*
 * Turns a PC attribute byte into the colours and renditions a terminal can show. LookOf passes
 * monochrome attributes to MonoLook and otherwise splits the byte into foreground, background and
 * bit 7, then fits them to the colour count.
 */
#include "platform/terminal/colours.h"

#include "platform/display.h"

namespace platform::terminal {

int AnsiColour(int pcColour) {
  // Swaps bits 0 and 2 and keeps bit 3: 1 becomes 4, and 9 becomes 12.
  static const int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  return kAnsi[pcColour & 15];
}

namespace {

// The monochrome adapter: light grey on black, bit 3 intense, foreground 1
// underlined, 70h-style attributes reversed, 00h/08h/80h/88h invisible.
CellLook MonoLook(uint8_t attr, bool blink, int colours) {
  CellLook look;
  const MonoShow shown = MonoShowOf(attr);
  look.Blink = blink && (attr & 0x80);
  if (shown.Hidden) {
    look.Fg = look.Bg = 0;
    return look;
  }
  if (shown.Reverse) {
    look.Fg = 0;
    look.Bg = 7;
    look.Reverse = colours == 0;
  } else {
    look.Fg = 7;
    look.Underline = shown.Underline;
  }
  if (shown.Bright) {
    // Reversed text has foreground 0, so its intensity can only be shown as bold.
    if (colours >= 16 && !look.Reverse && look.Fg == 7)
      look.Fg = 15;
    else
      look.Bold = true;
  }
  if (colours == 0) look.Fg = look.Bg = 0;
  return look;
}

}  // namespace

CellLook LookOf(uint8_t attr, bool blink, int colours, bool mono) {
  if (mono) return MonoLook(attr, blink, colours);
  CellLook look;
  int fg = attr & 15;
  int bg = (attr >> 4) & 7;
  if (attr & 0x80) {
    if (blink)
      look.Blink = true;
    else
      bg |= 8;
  }
  if (colours >= 16) {
    look.Fg = AnsiColour(fg);
    look.Bg = AnsiColour(bg);
  } else if (colours >= 8) {
    // With 8 colours bold stands in for the intensity bit: 1Eh gives foreground 3 in bold on
    // background 4.
    look.Fg = AnsiColour(fg & 7);
    look.Bg = AnsiColour(bg & 7);
    look.Bold = fg & 8;
  } else {
    // No colours: anything on a coloured background is shown reversed.
    look.Fg = look.Bg = 0;
    look.Bold = fg & 8;
    look.Reverse = (bg & 7) != 0;
  }
  return look;
}

}  // namespace platform::terminal
