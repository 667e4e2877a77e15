// The two line routines, kept apart from their callers so that the compiler
// cannot merge one into the other: the slow one converts the coordinates and
// computes the address for every pixel, the fast one once per line.
#include "linedemo/linedemo.h"
#include "platform/vga.h"

namespace linedemo {

__attribute__((noinline)) void SlowHLine(double firstColumn, double lastColumn, double row,
                                         uint8_t colour) {
  volatile uint8_t* video = platform::VgaFrameBuffer();
  // Read afresh for every pixel, as the address is worked out from scratch.
  volatile double y = row;
  for (double x = firstColumn; x <= lastColumn; x += 1.0) {
    uint16_t offset = uint16_t(int(y) * 320 + int(x));
    video[offset] = colour;
  }
}

__attribute__((noinline)) void FastHLine(double firstColumn, double lastColumn, double row,
                                         uint8_t colour) {
  volatile uint8_t* pixel =
      platform::VgaFrameBuffer() + uint16_t(int(row) * 320 + int(firstColumn));
  for (double x = firstColumn; x <= lastColumn; x += 1.0) *pixel++ = colour;
}

}  // namespace linedemo
