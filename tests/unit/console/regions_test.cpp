// Saved areas, the box stack, the cursor and the console's text window.
#include "console_fixture.h"

#include <cstring>

namespace console {
namespace {

using Regions = ConsoleTest;

// The cells are copied because CurrentView gives a pointer to the live screen; comparing through
// it later would compare the screen with itself.
std::vector<uint8_t> Snapshot() {
  const uint8_t* c = platform::CurrentView().Cells;
  return std::vector<uint8_t>(c, c + platform::kScreenBytes);
}

struct CursorState {
  uint8_t Column, Row, Start, End;
  bool operator==(const CursorState&) const = default;
};
CursorState CursorNow() {
  CursorState s;
  GetCursorState(s.Column, s.Row, s.Start, s.End);
  return s;
}

// A screen where every cell differs from its neighbours.
void Pattern() {
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      // Characters run from '!' (33) to 'z' (122) and attributes from 1 to 127, so no cell can
      // pass for a blank one. Row 1, column 1 gets character 41 in attribute 3.
      uint8_t ch = uint8_t('!' + (r * 7 + c) % 90);
      FastWrite(uint8_t(c), uint8_t(r), uint8_t((r + c) % 127 + 1), TextRef(&ch, 1));
    }
}

TEST_F(Regions, SaveAndRestoreAreaRowAfterRow) {
  Pattern();
  // Two columns by three rows at two bytes a cell make 12 bytes, character before attribute. Cell
  // (79,5) therefore starts at offset 4, and the last attribute is at 11.
  uint8_t buffer[3 * 2 * 2];
  SaveArea(79, 4, 80, 6, buffer);
  EXPECT_EQ(buffer[0], CharAt(79, 4));
  EXPECT_EQ(buffer[1], AttrAt(79, 4));
  EXPECT_EQ(buffer[4], CharAt(79, 5));
  EXPECT_EQ(buffer[11], AttrAt(80, 6));
  auto before = Snapshot();
  ClearArea(1, 1, 80, 25, 7, 0);
  RestoreArea(79, 4, 80, 6, buffer);
  EXPECT_EQ(CharAt(80, 6), before[5 * 160 + 79 * 2]);
  // These cells border the restored area. (1,7) directly follows (80,6) in screen memory, so a
  // copy running one cell too far would show there.
  EXPECT_EQ(CharAt(78, 6), ' ');
  EXPECT_EQ(CharAt(1, 7), ' ');

  uint8_t ch, attr;
  FastWrite(40, 12, 0x1E, "Q");
  ReadCell(40, 12, ch, attr);
  EXPECT_EQ(ch, 'Q');
  EXPECT_EQ(attr, 0x1E);
  EXPECT_EQ(ScreenChar(40, 12), 'Q');
}

TEST_F(Regions, InfoBoxOpensAndClosesWithoutATrace) {
  Pattern();
  SetCursorPos(33, 17);
  SetCursorShape(6, 7);
  auto screen = Snapshot();
  CursorState cursor = CursorNow();

  OpenBox(8, 6, 72, 20, 15, 1, 1);
  EXPECT_EQ(BoxDepth(), 1);
  EXPECT_EQ(platform::HeapInUse(), 12u + 65 * 15 * 2);  // 1,950 bytes of cells and the entry
  EXPECT_EQ(CharAt(9, 6), 0xDA);
  EXPECT_EQ(AttrAt(40, 13), 0x1F);
  EXPECT_EQ(CharAt(73, 21), screen[20 * 160 + 72 * 2]);  // no shadow for style 1

  // Position and visibility are disturbed here so that the checks below prove CloseBox puts the
  // saved cursor back.
  SetCursorPos(1, 1);
  HideCursor();
  CloseBox();
  EXPECT_EQ(BoxDepth(), 0);
  EXPECT_EQ(platform::HeapInUse(), 0u);
  EXPECT_TRUE(Snapshot() == screen);
  EXPECT_EQ(CursorNow(), cursor);
  EXPECT_TRUE(platform::CurrentView().CursorVisible);
}

TEST_F(Regions, ShadowedBox) {
  Pattern();
  auto screen = Snapshot();
  OpenBox(10, 5, 30, 12, 14, 4, 6);
  // The saved area is columns 9 to 30 by rows 5 to 13 and so includes the shadow, which closing
  // has to remove too: 12 + 396 = 408 bytes.
  EXPECT_EQ(platform::HeapInUse(), 12u + 22 * 9 * 2);  // one column left, one row below
  EXPECT_EQ(CharAt(10, 5), ' ');
  EXPECT_EQ(CharAt(11, 5), 0xDA);  // style 6 - 5 = single line
  EXPECT_EQ(CharAt(29, 12), 0xD9);
  EXPECT_EQ(AttrAt(20, 8), 0x4E);
  // Column 9 from row 6 to 13, row 13 from column 10 to 29: own character, 0x03.
  for (int r = 5; r <= 14; ++r) {
    bool shaded = r >= 6 && r <= 13;
    EXPECT_EQ(AttrAt(9, r), shaded ? 0x03 : screen[(r - 1) * 160 + 8 * 2 + 1]) << r;
    EXPECT_EQ(CharAt(9, r), screen[(r - 1) * 160 + 8 * 2]);
  }
  for (int c = 9; c <= 31; ++c) {
    // The shadow is the box moved one left and one down, so it ends at column 29, one short of the
    // box; columns 30 and 31 must keep their attribute.
    bool shaded = c >= 9 && c <= 29;
    EXPECT_EQ(AttrAt(c, 13), shaded ? 0x03 : screen[12 * 160 + (c - 1) * 2 + 1]) << c;
    EXPECT_EQ(CharAt(c, 13), screen[12 * 160 + (c - 1) * 2]);
  }
  CloseBox();
  EXPECT_TRUE(Snapshot() == screen);
}

TEST_F(Regions, StyleAboveFiveAtColumnOneHasNoShadow) {
  Pattern();
  auto screen = Snapshot();
  OpenBox(1, 3, 20, 8, 15, 1, 7);
  // A shadow would need column 0, so the saved area is the bare box: 20 by 6 cells, 240 bytes,
  // plus the entry's 12.
  EXPECT_EQ(platform::HeapInUse(), 12u + 20 * 6 * 2);
  EXPECT_EQ(CharAt(2, 3), 0xC9);  // style 7 - 5 = double line
  EXPECT_EQ(CharAt(19, 8), 0xBC);
  EXPECT_EQ(AttrAt(5, 9), screen[8 * 160 + 4 * 2 + 1]);
  CloseBox();
  EXPECT_TRUE(Snapshot() == screen);
}

TEST_F(Regions, NestedBoxesCloseStepByStep) {
  Pattern();
  auto s0 = Snapshot();
  OpenBox(5, 5, 40, 15, 15, 1, 2);
  auto s1 = Snapshot();
  // This box and its shadow lie partly over the first, so the boxes have to close in reverse
  // order, each putting back what it covered.
  OpenBox(20, 10, 60, 20, 0, 7, 8);
  EXPECT_EQ(BoxDepth(), 2);
  CloseBox();
  EXPECT_TRUE(Snapshot() == s1);
  CloseBox();
  EXPECT_TRUE(Snapshot() == s0);
  CloseBox();  // nothing open: nothing happens
  EXPECT_EQ(BoxDepth(), 0);
  EXPECT_TRUE(Snapshot() == s0);
  EXPECT_EQ(platform::HeapInUse(), 0u);
}

TEST_F(Regions, HiddenCursorStaysHiddenAcrossABox) {
  HideCursor();
  OpenBox(8, 6, 72, 20, 15, 1, 1);
  ShowCursor();
  CloseBox();
  EXPECT_FALSE(platform::CurrentView().CursorVisible);
  // A start line of 14 with an end line of 0 is the hidden cursor's shape; closing brings it back
  // although ShowCursor ran inside the box.
  EXPECT_EQ(CursorNow().Start, 14);
  EXPECT_EQ(CursorNow().End, 0);
}

TEST_F(Regions, BoxThatDoesNotFitTheHeapEndsWith203) {
  OpenBox(8, 6, 72, 20, 15, 1, 1);
  OpenBox(8, 6, 72, 20, 15, 1, 1);  // 3,924 of 4,000 bytes
  // The two open boxes leave 76 bytes, and a third needs another 1,962.
  EXPECT_EQ(EndCode([] { OpenBox(8, 6, 72, 20, 15, 1, 1); }), 203);
}

TEST_F(Regions, CursorShapes) {
  ShowCursor();
  EXPECT_EQ(CursorNow().Start, 6);
  EXPECT_EQ(CursorNow().End, 7);
  StartConsole(platform::Adapter::Mono, 25);
  ShowCursor();
  EXPECT_EQ(CursorNow().Start, 12);
  EXPECT_EQ(CursorNow().End, 13);
  EXPECT_TRUE(platform::CurrentView().CursorVisible);
  HideCursor();
  EXPECT_FALSE(platform::CurrentView().CursorVisible);
  SetCursorShape(0x2E, 0x1F);  // the low four bits are what is kept
  EXPECT_EQ(CursorNow().Start, 0x0E);
  EXPECT_EQ(CursorNow().End, 0x0F);
}

TEST_F(Regions, TextWindowMovesTheCursorOrigin) {
  SetTextWindow(1, 2, 80, 24);
  EXPECT_EQ(Cursor(), std::make_pair(1, 2));  // to its corner
  MoveCursor(1, 1);
  EXPECT_EQ(Cursor(), std::make_pair(1, 2));
  MoveCursor(5, 23);
  EXPECT_EQ(Cursor(), std::make_pair(5, 24));
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CursorRow(), 23);
  MoveCursor(5, 24);  // outside the window: ignored
  MoveCursor(81, 1);
  MoveCursor(0, 3);
  EXPECT_EQ(Cursor(), std::make_pair(5, 24));

  SetTextWindow(11, 3, 20, 5);
  MoveCursor(10, 3);
  EXPECT_EQ(Cursor(), std::make_pair(20, 5));
  EXPECT_EQ(CursorColumn(), 10);

  struct Bad {
    uint8_t X1, Y1, X2, Y2;
  } bad[] = {{5, 3, 4, 5}, {1, 6, 80, 5}, {0, 1, 80, 25}, {1, 0, 80, 25}, {1, 1, 81, 25},
             {1, 1, 80, 26}};
  // A window that is accepted moves the cursor to its corner, so a cursor still at (20,5) also
  // shows that the call was refused.
  for (const Bad& b : bad) {
    SetTextWindow(b.X1, b.Y1, b.X2, b.Y2);
    WindowRect w = TextWindow();
    EXPECT_EQ(w.X1, 11);
    EXPECT_EQ(w.Y2, 5);
    EXPECT_EQ(Cursor(), std::make_pair(20, 5));
  }
  SetTextWindow(1, 1, 80, 25);
  EXPECT_EQ(Cursor(), std::make_pair(1, 1));
}

TEST_F(Regions, ClearInsertAndDeleteWorkInsideTheWindow) {
  Pattern();
  auto screen = Snapshot();
  auto rowOf = [&](int r) {
    return std::string(screen.begin() + (r - 1) * 160, screen.begin() + r * 160);
  };
  auto rowNow = [&](int r) {
    auto s = Snapshot();
    return std::string(s.begin() + (r - 1) * 160, s.begin() + r * 160);
  };
  std::string blank;
  for (int i = 0; i < 80; ++i) blank += std::string{' ', '\x1E'};

  SetTextWindow(1, 2, 80, 24);
  Video->CurrentAttr = 0x1E;
  MoveCursor(7, 1);
  // Rows 2 to 23 move down to 3 to 24 and the old row 24 is lost. That is why the DeleteLine
  // further down brings back rows 2 to 23 but leaves row 24 blank.
  InsertLine();  // from the window's first row
  EXPECT_EQ(rowNow(2), blank);
  EXPECT_EQ(rowNow(3), rowOf(2));
  EXPECT_EQ(rowNow(24), rowOf(23));
  EXPECT_EQ(rowNow(25), rowOf(25));
  EXPECT_EQ(rowNow(1), rowOf(1));
  EXPECT_EQ(Cursor(), std::make_pair(7, 2));  // not moved

  DeleteLine();
  EXPECT_EQ(rowNow(2), rowOf(2));
  EXPECT_EQ(rowNow(23), rowOf(23));
  EXPECT_EQ(rowNow(24), blank);
  EXPECT_EQ(rowNow(25), rowOf(25));

  MoveCursor(1, 23);  // the window's last row: just blanked
  auto r23 = rowNow(23);
  InsertLine();
  EXPECT_EQ(rowNow(24), blank);
  EXPECT_EQ(rowNow(23), r23);
  // Row 24 is already blank, so DeleteLine needs something there to clear.
  FastWrite(1, 24, 0x07, "x");
  DeleteLine();
  EXPECT_EQ(rowNow(24), blank);

  MoveCursor(40, 12);
  ClearScreen();
  for (int r = 2; r <= 24; ++r) EXPECT_EQ(rowNow(r), blank) << r;
  EXPECT_EQ(rowNow(1), rowOf(1));
  EXPECT_EQ(rowNow(25), rowOf(25));
  EXPECT_EQ(Cursor(), std::make_pair(1, 2));
}

TEST_F(Regions, CgaCopiesEachCellInsideARetraceWait) {
  StartConsole(platform::Adapter::Cga, 25);
  Pattern();
  auto screen = Snapshot();
  // The count starts after Pattern so that its writes are left out. Opening saves 65 x 15 = 975
  // cells and closing writes them back, which makes at least 1,950 status reads; drawing the box
  // may add more.
  unsigned long before = platform::StatusPortReads();
  OpenBox(8, 6, 72, 20, 15, 1, 1);
  CloseBox();
  EXPECT_GE(platform::StatusPortReads() - before, 2u * 65 * 15);
  EXPECT_TRUE(Snapshot() == screen);
}

}  // namespace
}  // namespace console
