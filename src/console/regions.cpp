/*
 * Copies rectangles of character cells between screen memory and buffers, keeps a stack of the
 * areas that boxes cover, and drives the cursor and scrolling through the video BIOS. Columns and
 * rows count from 1 here but from 0 in the BIOS, so they are converted around the Video10 calls.
 * The box stack and the text window share one RegionState, which InitRegions must place before
 * either is used. Boxes close in the reverse order of opening, each putting back its cells and
 * cursor. MoveCursor, clearing and line insertion work within the text window; SetCursorPos and
 * the area functions take screen coordinates.
 */
#include "console/regions.h"

#include <cstring>

#include "console/cells.h"
#include "console/screen.h"
#include "console/video.h"
#include "platform/bios.h"
#include "platform/memory.h"

namespace console {

namespace {

constexpr int kBoxSlots = 10;
constexpr uint8_t kShadowAttr = 0x03;  // MakeAttr(3, 0)

// One entry of the box stack, 12 bytes on the heap as the run time keeps
// it: where its cells are (from the heap's base), the rectangle and the
// cursor as they were.
#pragma pack(push, 1)
struct SavedArea {
  // An offset in place of a pointer keeps the entry at 12 bytes whatever the pointer size;
  // CloseBox adds HeapBase() back.
  uint32_t CellsAt;
  uint8_t X1, Y1, X2, Y2;
  uint8_t CursorColumn, CursorRow;
  uint8_t CursorStart, CursorEnd;
};
#pragma pack(pop)
static_assert(sizeof(SavedArea) == 12);

struct RegionState {
  uint8_t BoxDepth;
  SavedArea* BoxStack[kBoxSlots];  // slot i at [i - 1]; in the heap
  WindowRect Window;
};
platform::ImageVar<RegionState> Regions;

uint8_t ActivePage() { return Video10(platform::VideoFn::ReadMode).bh(); }

// Two bytes a cell: columns 10 to 20 by rows 5 to 8 take 11 * 4 * 2 = 88. The size is not stored,
// so CloseBox computes it again to free the buffer, and the entry's rectangle must stay unchanged
// until then.
size_t CellBytes(const SavedArea& a) {
  return size_t(uint8_t(a.X2 - a.X1 + 1)) * size_t(uint8_t(a.Y2 - a.Y1 + 1)) * 2;
}

// Copies one row of w cells between screen memory and a buffer, cell by
// cell (inside the retrace wait on a CGA) or as one block.
void CopyRow(int offset, uint8_t* buffer, int w, bool toScreen) {
  uint8_t* screen = ScreenCells();
  int bytes = w * 2;
  // One block copy is allowed only when the whole row lies inside screen memory and no retrace
  // wait is needed.
  if (!Video->SnowCheck && offset >= 0 && offset + bytes <= platform::kScreenBytes) {
    if (toScreen)
      std::memcpy(screen + offset, buffer, size_t(bytes));
    else
      std::memcpy(buffer, screen + offset, size_t(bytes));
    return;
  }
  for (int i = 0; i < bytes; i += 2) {
    int at = offset + i;
    // A cell outside the screen is skipped. When saving, its buffer bytes keep what they held,
    // which is why ReadCell starts from a zeroed cell.
    if (!cells::Inside(at)) continue;
    if (Video->SnowCheck) WaitRetrace();
    if (toScreen)
      std::memcpy(screen + at, buffer + i, 2);
    else
      std::memcpy(buffer + i, screen + at, 2);
  }
}

// Buffer rows follow each other without gaps, w * 2 bytes apart, so a buffer must be restored with
// the width it was saved with.
void CopyArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t* buffer, bool toScreen) {
  uint8_t w = uint8_t(x2 - x1 + 1);
  for (int r = y1; r <= y2; ++r)
    CopyRow(cells::Offset(x1, r), buffer + (r - y1) * w * 2, w, toScreen);
}

// Takes top as a screen row and scrolls from there to the window's bottom. Rows that come free are
// filled with CurrentAttr, and 0 lines blanks the whole area.
void Scroll(platform::VideoFn function, uint8_t lines, int top) {
  const WindowRect& w = Regions->Window;
  Video10(function, lines, uint16_t(Video->CurrentAttr << 8),
          uint16_t((top - 1) << 8 | (w.X1 - 1)), uint16_t((w.Y2 - 1) << 8 | (w.X2 - 1)));
}

int CursorScreenRow() { return Video10(platform::VideoFn::ReadCursor, 0, uint16_t(ActivePage() << 8)).dh() + 1; }

}  // namespace

void InitRegions() {
  // Placed first, because ResetTextWindow writes into it.
  Regions.Place();
  Regions->BoxDepth = 0;
  ResetTextWindow();
}

void SaveArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t* buffer) {
  CopyArea(x1, y1, x2, y2, buffer, false);
}

void RestoreArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const uint8_t* buffer) {
  // The cast is only for the shared signature: with toScreen true, CopyRow just reads the buffer.
  CopyArea(x1, y1, x2, y2, const_cast<uint8_t*>(buffer), true);
}

void ReadCell(uint8_t column, uint8_t row, uint8_t& ch, uint8_t& attr) {
  uint8_t cell[2] = {0, 0};
  SaveArea(column, row, column, row, cell);
  ch = cell[0];
  attr = cell[1];
}

uint8_t ScreenChar(uint8_t column, uint8_t row) {
  uint8_t ch, attr;
  ReadCell(column, row, ch, attr);
  return ch;
}

void OpenBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
             uint8_t style) {
  // Styles 5 to 9 are frames 0 to 4 with a shadow to the left and below. At column 1 there is no
  // room on the left, so the frame is drawn without one.
  bool shadow = style >= 5 && style <= 9 && x1 > 1;
  ++Regions->BoxDepth;
  auto* entry = static_cast<SavedArea*>(platform::HeapAlloc(sizeof(SavedArea)));
  Regions->BoxStack[Regions->BoxDepth - 1] = entry;

  // The saved area takes in the shadow, so that closing removes it too. A box 10,5 to 30,12 in
  // style 6 saves 9,5 to 30,13, which is 22 * 9 * 2 = 396 bytes, and is framed in style 1.
  entry->X1 = shadow ? uint8_t(x1 - 1) : x1;
  entry->Y1 = y1;
  entry->X2 = x2;
  entry->Y2 = shadow ? uint8_t(y2 + 1) : y2;
  auto* buffer = static_cast<uint8_t*>(platform::HeapAlloc(CellBytes(*entry)));
  entry->CellsAt = uint32_t(buffer - platform::HeapBase());
  SaveArea(entry->X1, entry->Y1, entry->X2, entry->Y2, buffer);
  GetCursorState(entry->CursorColumn, entry->CursorRow, entry->CursorStart, entry->CursorEnd);

  FramedBox(x1, y1, x2, y2, fg, bg, style >= 5 && style <= 9 ? uint8_t(style - 5) : style);

  if (shadow) {
    // Writes the same character back in the shadow's attribute, so the text beneath stays
    // readable.
    auto reattr = [](int column, int row) {
      uint8_t ch, attr;
      ReadCell(uint8_t(column), uint8_t(row), ch, attr);
      FastWrite(uint8_t(column), uint8_t(row), kShadowAttr, TextRef(&ch, 1));
    };
    for (int r = y1 + 1; r <= y2 + 1; ++r) reattr(x1 - 1, r);
    for (int c = x1; c <= x2 - 1; ++c) reattr(c, y2 + 1);
  }
}

void CloseBox() {
  if (Regions->BoxDepth == 0) return;
  SavedArea* entry = Regions->BoxStack[Regions->BoxDepth - 1];
  uint8_t* buffer = platform::HeapBase() + entry->CellsAt;
  RestoreArea(entry->X1, entry->Y1, entry->X2, entry->Y2, buffer);
  SetCursorPos(entry->CursorColumn, entry->CursorRow);
  SetCursorShape(entry->CursorStart, entry->CursorEnd);
  // The buffer goes first, since CellBytes still reads the entry.
  platform::HeapFree(buffer, CellBytes(*entry));
  platform::HeapFree(entry, sizeof(SavedArea));
  Regions->BoxStack[Regions->BoxDepth - 1] = nullptr;
  --Regions->BoxDepth;
}

uint8_t BoxDepth() { return Regions->BoxDepth; }

void MoveCursor(uint8_t column, uint8_t row) {
  const WindowRect& w = Regions->Window;
  // With X1 at 10, column 3 is screen column 12. A position outside the window leaves the cursor
  // where it was.
  int x = w.X1 + column - 1, y = w.Y1 + row - 1;
  if (column < 1 || row < 1 || x > w.X2 || y > w.Y2) return;
  SetCursorPos(uint8_t(x), uint8_t(y));
}

uint8_t CursorColumn() {
  uint8_t column, row, start, end;
  GetCursorState(column, row, start, end);
  return uint8_t(column - Regions->Window.X1 + 1);
}

uint8_t CursorRow() { return uint8_t(CursorScreenRow() - Regions->Window.Y1 + 1); }

void GetCursorState(uint8_t& column, uint8_t& row, uint8_t& startLine, uint8_t& endLine) {
  platform::Regs r = Video10(platform::VideoFn::ReadCursor, 0, uint16_t(ActivePage() << 8));
  column = uint8_t(r.dl() + 1);
  row = uint8_t(r.dh() + 1);
  startLine = r.ch() & 0x0F;
  endLine = r.cl() & 0x0F;
}

void SetCursorPos(uint8_t column, uint8_t row) {
  Video10(platform::VideoFn::SetCursorPos, 0, uint16_t(ActivePage() << 8), 0, uint16_t((row - 1) << 8 | uint8_t(column - 1)));
}

void SetCursorShape(uint8_t startLine, uint8_t endLine) {
  Video10(platform::VideoFn::SetCursorShape, 0, 0, uint16_t(startLine << 8 | endLine));
}

void ShowCursor() {
  if (ColourScreen())
    SetCursorShape(6, 7);
  else
    SetCursorShape(12, 13);
}

void HideCursor() { SetCursorShape(14, 0); }

void SetTextWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  // A rectangle that is reversed or off the screen changes neither the window nor the cursor.
  if (x1 > x2 || y1 > y2 || x1 < 1 || y1 < 1 || x2 > platform::kScreenColumns ||
      y2 > ReadScreenRows())
    return;
  Regions->Window = {x1, y1, x2, y2};
  SetCursorPos(x1, y1);
}

WindowRect TextWindow() { return Regions->Window; }

void ResetTextWindow() {
  Regions->Window = {1, 1, uint8_t(platform::kScreenColumns), ReadScreenRows()};
}

void ClearScreen() {
  Scroll(platform::VideoFn::ScrollUp, 0, Regions->Window.Y1);
  SetCursorPos(Regions->Window.X1, Regions->Window.Y1);
}

// Scrolls only from the cursor's row down: a blank row appears there and the window's last row is
// lost.
void InsertLine() { Scroll(platform::VideoFn::ScrollDown, 1, CursorScreenRow()); }

void DeleteLine() { Scroll(platform::VideoFn::ScrollUp, 1, CursorScreenRow()); }

}  // namespace console
