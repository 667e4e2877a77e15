// Single-cell access to screen memory for the console's own writers: the
// retrace wait on a CGA, and nothing outside the cell array.
#pragma once

#include <cstdint>
#include <cstring>

#include "console/video.h"
#include "platform/bios.h"

namespace console {

// A video BIOS call with its registers.
inline platform::Regs Video10(platform::VideoFn fn, uint8_t al = 0, uint16_t bx = 0, uint16_t cx = 0,
                              uint16_t dx = 0) {
  platform::Regs r;
  r.ax = platform::VideoAx(fn, al);
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  platform::Int10(r);
  return r;
}

}  // namespace console

namespace console::cells {

// Byte offset of the cell at a 1-based column and row; a column past 80
// runs on into the next row.
inline int Offset(int column, int row) { return (row - 1) * 160 + (column - 1) * 2; }
inline bool Inside(int offset) { return offset >= 0 && offset + 1 < platform::kScreenBytes; }

inline void Put(int offset, uint8_t ch, uint8_t attr) {
  if (!Inside(offset)) return;
  uint8_t* p = ScreenCells() + offset;
  if (Video->SnowCheck) WaitRetrace();
  // One 16-bit store, as the character and its attribute go together.
  uint16_t word = uint16_t(attr << 8 | ch);
  std::memcpy(p, &word, 2);
}

inline void PutChar(int offset, uint8_t ch) {
  if (!Inside(offset)) return;
  if (Video->SnowCheck) WaitRetrace();
  ScreenCells()[offset] = ch;
}

inline void PutAttr(int offset, uint8_t attr) {
  if (!Inside(offset)) return;
  if (Video->SnowCheck) WaitRetrace();
  ScreenCells()[offset + 1] = attr;
}

}  // namespace console::cells
