// Turns the diff of shown cells into the bytes of one terminal update:
// terminfo strings for moves, renditions, scrolls and erases, the glyphs as
// UTF-8.  It keeps what it knows of the terminal (pen, cursor) between
// updates, so an update ends without a reset.
#pragma once

#include <string>

#include "platform/bios.h"
#include "platform/screendiff.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/terminfo.h"

namespace platform::terminal {

class ScreenWriter {
 public:
  explicit ScreenWriter(const Capabilities& caps) : caps_(caps) {}

  // Appends to out what brings the terminal (rows x columns) from what shown
  // holds to frame, and records frame in shown.  cursor: where the cursor
  // goes and whether it shows (row -1: hidden).
  void Update(ShownScreen& shown, const VideoView& frame, bool mono, int rows, int columns, int cursorRow,
              int cursorColumn, std::string& out);

  // Something else wrote on the terminal (a child program): its rendition
  // and cursor are unknown.
  void Forget();
  // The rendition and cursor as a program expects to find them (plain,
  // shown), at the given place.
  void Plain(int row, int column, std::string& out);

 private:
  void Move(int row, int column, std::string& out);
  CellLook Wanted(const CellLook& look) const;  // as the pen holds it
  void Pen(const CellLook& look, std::string& out);
  void Scroll(const ScreenScroll& s, int rows, std::string& out);
  void Row(const ShownScreen& shown, const VideoView& frame, bool mono, int row, int first, int last,
           int columns, int rows, std::string& out);
  void ShowCursor(bool show, std::string& out);
  void Advanced(int column, int columns);  // the cursor after writing up to column

  const Capabilities& caps_;
  CellLook pen_;
  bool penKnown_ = false;
  int row_ = -1, column_ = -1;  // -1: unknown
  int cursorShown_ = -1;        // -1: unknown
  uint8_t fillCell_[2] = {};
};

}  // namespace platform::terminal
