/*
 * Draws text, fills and frames straight into screen memory, in 1-based screen coordinates.
 * FastWrite stores characters with their attribute, while WriteCharsOnly and PaintAttr change one
 * and leave the other; the larger shapes are built from these three. On a CGA that needs it, the
 * stores go cell by cell through the retrace wait. Apart from WriteAtCursor, nothing here moves
 * the cursor.
 */
#include "console/screen.h"

#include "console/cells.h"
#include "console/regions.h"
#include "console/video.h"

namespace console {

using platform::String255;
using platform::String80;

namespace {

struct FrameChars {
  uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical;
};

FrameChars FrameFor(uint8_t style) {
  switch (style) {
    case 0: return {0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    case 1: return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
    case 2: return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};
    case 3: return {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};
    case 4: return {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};
    // Any other style is itself the character for the whole frame, so 0xDB draws it in solid
    // blocks.
    default: return {style, style, style, style, style, style};
  }
}

TextRef Cut(TextRef text, int max) {
  if (text.Len > max) text.Len = max;
  return text;
}

// An odd cell left over goes to the right: 11 characters in columns 1..80 start at 1 + 69 / 2 =
// 35. Text as wide as the space or wider starts at x1 and may run past x2.
int CentredStart(uint8_t x1, uint8_t x2, int len) {
  int width = int(x2) - int(x1) + 1;
  if (len >= width) return x1;
  return x1 + (width - len) / 2;
}

}  // namespace

// There is no clipping at column 80: longer text runs on into the next row, and cells outside
// screen memory are dropped.
void FastWrite(uint8_t column, uint8_t row, uint8_t attr, TextRef text) {
  int at = cells::Offset(column, row);
  if (Video->SnowCheck) {
    for (int i = 0; i < text.Len; ++i, at += 2) cells::Put(at, text.Data[i], attr);
    return;
  }
  // Straight stores, kept inside the cell array.
  int first = at < 0 ? (1 - at) / 2 : 0;
  // The number of cells from at to the end of the array; at or past the end it is zero or less and
  // the loop does not run.
  int last = (platform::kScreenBytes - at) / 2;
  if (last > text.Len) last = text.Len;
  uint8_t* cells = ScreenCells();
  for (int i = first; i < last; ++i) {
    cells[at + 2 * i] = text.Data[i];
    cells[at + 2 * i + 1] = attr;
  }
}

void WriteCharsOnly(uint8_t column, uint8_t row, TextRef text) {
  int at = cells::Offset(column, row);
  for (int i = 0; i < text.Len; ++i, at += 2) cells::PutChar(at, text.Data[i]);
}

void PaintAttr(uint8_t column, uint8_t row, uint8_t attr, uint8_t count) {
  int at = cells::Offset(column, row);
  for (int i = 0; i < count; ++i, at += 2) cells::PutAttr(at, attr);
}

String255 CharString(uint8_t ch, uint8_t count) {
  String255 s;
  s.AppendRepeated(ch, count);
  return s;
}

String80 RepeatChar(uint8_t count, uint8_t ch) {
  String80 s;
  if (count == 0) return s;
  // A count above 80 gives a single character, not a row of 80, so callers must limit the width
  // themselves.
  s.AppendRepeated(ch, count > 80 ? 1 : count);
  return s;
}

void PaintArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg) {
  uint8_t attr = MakeAttr(fg, bg);
  uint8_t width = uint8_t(x2 - x1 + 1);
  // y is an int so that the loop still ends when y2 is 255.
  for (int y = y1; y <= y2; ++y) PaintAttr(x1, uint8_t(y), attr, width);
}

void FillArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
              uint8_t ch) {
  PaintArea(x1, y1, x2, y2, fg, bg);
  String80 run = RepeatChar(uint8_t(x2 - x1 + 1), ch);
  for (int y = y1; y <= y2; ++y) WriteCharsOnly(x1, uint8_t(y), run);
}

void ClearArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg) {
  // Keeps the width within what RepeatChar can supply.
  if (x2 > 80) x2 = 80;
  uint8_t attr = MakeAttr(fg, bg);
  String80 run = RepeatChar(uint8_t(x2 - x1 + 1), ' ');
  for (int y = y1; y <= y2; ++y) FastWrite(x1, uint8_t(y), attr, run);
}

void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
               uint8_t style) {
  FrameChars f = FrameFor(style);
  uint8_t attr = MakeAttr(fg, bg);
  // The run fills the space between the corners, so x2 must be greater than x1; with x2 = x1 + 1
  // it is empty.
  String80 run = RepeatChar(uint8_t(x2 - x1 - 1), f.Horizontal);
  auto one = [&](uint8_t x, uint8_t y, uint8_t ch) { FastWrite(x, y, attr, TextRef(&ch, 1)); };

  one(x1, y1, f.TopLeft);
  FastWrite(uint8_t(x1 + 1), y1, attr, run);
  one(x2, y1, f.TopRight);
  for (int y = y1 + 1; y <= int(y2) - 1; ++y) {
    one(x1, uint8_t(y), f.Vertical);
    one(x2, uint8_t(y), f.Vertical);
  }
  one(x1, y2, f.BottomLeft);
  FastWrite(uint8_t(x1 + 1), y2, attr, run);
  one(x2, y2, f.BottomRight);
}

void FramedBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
               uint8_t style) {
  ClearArea(x1, y1, x2, y2, fg, bg);
  // The frame sits one column inside the cleared area, leaving a blank margin on both sides: a box
  // over 10..30 has its frame on 11 and 29.
  DrawFrame(uint8_t(x1 + 1), y1, uint8_t(x2 - 1), y2, fg, bg, style);
}

void WriteColoured(uint8_t column, uint8_t row, uint8_t fg, uint8_t bg, TextRef text) {
  FastWrite(column, row, MakeAttr(fg, bg), Cut(text, 80));
}

void MessageCentred(uint8_t x1, uint8_t x2, uint8_t row, uint8_t fg, uint8_t bg,
                    TextRef text) {
  // Cut before centring, so that the start column suits the text really shown.
  text = Cut(text, 80);
  WriteColoured(uint8_t(CentredStart(x1, x2, text.Len)), row, fg, bg, text);
}

void WriteCentred(uint8_t x1, uint8_t x2, uint8_t row, uint8_t attr, TextRef text) {
  FastWrite(uint8_t(CentredStart(x1, x2, text.Len)), row, attr, text);
}

// Codes such as 13 and 10 are drawn as characters here, and nothing wraps or scrolls, unlike in
// ConsoleWrite.
void WriteAtCursor(TextRef text) {
  uint8_t column = CursorColumn(), row = CursorRow();
  FastWrite(column, row, Video->CurrentAttr, text);
  int target = column + text.Len;
  // A target beyond the window is refused by MoveCursor, which leaves the cursor at the start of
  // the text; the test keeps a target above 255 from wrapping to a small column.
  if (target <= 255) MoveCursor(uint8_t(target), row);
}

}  // namespace console
