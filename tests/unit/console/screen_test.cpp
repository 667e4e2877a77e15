// Direct screen writing: primitives, centring, runs, rectangles and frames.
#include "console_fixture.h"

namespace console {
namespace {

using ScreenWriting = ConsoleTest;

// The first column of the row that is not blank, or 0 when the whole row is. It finds where a text
// starts only if nothing else stands on that row.
int StartColumn(int row) {
  for (int c = 1; c <= 80; ++c)
    if (CharAt(c, row) != ' ') return c;
  return 0;
}

TEST_F(ScreenWriting, PrimitivesWriteCellsAndRunOnIntoTheNextRow) {
  // Rows follow one another in memory without a gap, so of three characters from column 79 the
  // last lands in column 1 of row 4.
  FastWrite(79, 3, 0x1E, "abc");
  EXPECT_EQ(CharAt(79, 3), 'a');
  EXPECT_EQ(CharAt(80, 3), 'b');
  EXPECT_EQ(CharAt(1, 4), 'c');
  EXPECT_EQ(AttrAt(1, 4), 0x1E);
  auto cursor = Cursor();
  EXPECT_EQ(cursor, std::make_pair(1, 1));  // writes do not move the cursor

  WriteCharsOnly(79, 3, "xy");
  EXPECT_EQ(CharAt(79, 3), 'x');
  EXPECT_EQ(AttrAt(79, 3), 0x1E);
  // Two cells from column 80: the last of row 3 and the first of row 4. Their characters stay, and
  // column 2 keeps 0x07.
  PaintAttr(80, 3, 0x4F, 2);
  EXPECT_EQ(CharAt(80, 3), 'y');
  EXPECT_EQ(AttrAt(80, 3), 0x4F);
  EXPECT_EQ(AttrAt(1, 4), 0x4F);
  EXPECT_EQ(AttrAt(2, 4), 0x07);
  FastWrite(5, 5, 0x1E, "");
  EXPECT_EQ(AttrAt(5, 5), 0x07);
}

TEST_F(ScreenWriting, NothingLandsOutsideScreenMemory) {
  // Past the last cell of 50 rows, and before the first: dropped, no fault.
  FastWrite(80, 50, 0x1F, CharString('z', 200));
  // Column 0 of row 0 is 162 bytes before the first cell, so both characters fall outside.
  WriteCharsOnly(0, 0, "ab");
  // Clipping goes cell by cell: the first of the three cells is dropped, and the other two still
  // paint columns 1 and 2.
  PaintAttr(0, 1, 0x70, 3);
  // Byte 7998 holds the character of row 50, column 80, the only one of the 200 that fits.
  EXPECT_EQ(platform::CurrentView().Cells[50 * 160 - 2], 'z');
  EXPECT_EQ(AttrAt(1, 1), 0x70);
  EXPECT_EQ(AttrAt(2, 1), 0x70);
  EXPECT_EQ(AttrAt(3, 1), 0x07);
}

TEST_F(ScreenWriting, RepeatedCharacterTexts) {
  // RepeatChar gives a single character for a count above 80, while CharString goes up to 255.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {80, 80}, {81, 1}, {255, 1}};
  for (auto [count, length] : cases) EXPECT_EQ(RepeatChar(uint8_t(count), '*').Len(), length);
  EXPECT_EQ(RepeatChar(3, '-').View(), "---");
  EXPECT_EQ(CharString('#', 255).Len(), 255);
  EXPECT_EQ(CharString('#', 0).Len(), 0);
  EXPECT_EQ(CharString('#', 4).View(), "####");
}

// The start is X1 plus half the spare width, rounded down: 11 characters in 1..80 leave 69, half
// is 34, so column 35. A text wider than the range starts at X1, as 12 characters in 10..19 do.
TEST_F(ScreenWriting, Centring) {
  struct Case {
    uint8_t X1, X2;
    int Len, Column;
  } cases[] = {{1, 80, 10, 36}, {1, 80, 11, 35}, {10, 19, 10, 10}, {10, 19, 12, 10},
               {10, 20, 10, 10}, {10, 21, 10, 11}};
  int row = 2;
  for (const Case& c : cases) {
    // Text colour and background are separate arguments here, 15 and 1 making 0x1F; WriteCentred
    // takes the finished attribute.
    MessageCentred(c.X1, c.X2, uint8_t(row), 15, 1, T(std::string(size_t(c.Len), 'm')));
    EXPECT_EQ(StartColumn(row), c.Column) << int(c.X1) << "-" << int(c.X2) << " " << c.Len;
    EXPECT_EQ(AttrAt(c.Column, row), 0x1F);
    WriteCentred(c.X1, c.X2, uint8_t(row + 1), 0x4E, T(std::string(size_t(c.Len), 'w')));
    EXPECT_EQ(StartColumn(row + 1), c.Column);
    // Each case uses two rows of its own, so StartColumn never meets an earlier text.
    row += 2;
  }
}

TEST_F(ScreenWriting, MessageCentredCutsTo80AndWriteCentredDoesNot) {
  std::string text;
  for (int i = 0; i < 100; ++i) text += char('A' + i % 26);
  MessageCentred(1, 80, 5, 14, 0, T(text));
  EXPECT_EQ(RowText(5), text.substr(0, 80));
  EXPECT_EQ(CharAt(1, 6), ' ');
  WriteCentred(1, 80, 10, 0x0E, T(text));
  EXPECT_EQ(RowText(10), text.substr(0, 80));
  // The 20 characters beyond column 80 run on into the next row.
  EXPECT_EQ(RowText(11, 1, 20), text.substr(80));
  WriteColoured(1, 20, 15, 8, T(text));
  EXPECT_EQ(RowText(20), text.substr(0, 80));
  // Text colour 15 on background 8, which sets bit 7.
  EXPECT_EQ(AttrAt(80, 20), 0x8F);
  EXPECT_EQ(CharAt(1, 21), ' ');
}

TEST_F(ScreenWriting, Rectangles) {
  // Both corners belong to the area: columns 3 to 6, rows 2 to 4. The row check reads one column
  // more on either side.
  FillArea(3, 2, 6, 4, 14, 1, 0xB0);
  for (int r = 2; r <= 4; ++r) {
    EXPECT_EQ(RowText(r, 2, 6), " \xB0\xB0\xB0\xB0 ");
    EXPECT_EQ(AttrAt(3, r), 0x1E);
    EXPECT_EQ(AttrAt(7, r), 0x07);
  }
  EXPECT_EQ(CharAt(3, 5), ' ');

  PaintArea(3, 2, 4, 2, 0, 7);
  EXPECT_EQ(AttrAt(4, 2), 0x70);
  EXPECT_EQ(CharAt(4, 2), 0xB0);
  PaintArea(1, 9, 80, 8, 0, 4);  // y1 > y2: nothing
  FillArea(1, 9, 80, 8, 0, 4, 'x');
  ClearArea(1, 9, 80, 8, 0, 4);
  // Rows 8 and 9 both stay as they were, so reversed corners are not swapped.
  EXPECT_EQ(AttrAt(1, 8), 0x07);
  EXPECT_EQ(AttrAt(1, 9), 0x07);

  // A guard for the next row: with x2 taken as 90, ten cells would spill into row 13.
  FastWrite(1, 13, 0x07, "keep");
  FillArea(1, 12, 90, 12, 7, 0, 'q');
  ClearArea(1, 12, 90, 12, 15, 1);  // x2 90 is lowered to 80
  EXPECT_EQ(RowText(12), std::string(80, ' '));
  EXPECT_EQ(AttrAt(80, 12), 0x1F);
  EXPECT_EQ(RowText(13, 1, 4), "keep");
  EXPECT_EQ(AttrAt(1, 13), 0x07);
}

TEST_F(ScreenWriting, DoubleFrameOverTheWholeScreen) {
  FillArea(1, 1, 80, 25, 7, 0, 'i');
  DrawFrame(1, 1, 80, 25, 15, 1, 2);
  EXPECT_EQ(RowText(1), std::string("\xC9").append(78, '\xCD') + "\xBB");
  EXPECT_EQ(RowText(25), std::string("\xC8").append(78, '\xCD') + "\xBC");
  for (int r = 2; r <= 24; ++r) {
    // Given as a number because CharAt returns an unsigned byte, while '\xBA' is negative where
    // char is signed.
    EXPECT_EQ(CharAt(1, r), 0xBA);
    EXPECT_EQ(CharAt(80, r), 0xBA);
    EXPECT_EQ(CharAt(2, r), 'i');  // the inside is not touched
    EXPECT_EQ(AttrAt(2, r), 0x07);
  }
  EXPECT_EQ(AttrAt(40, 1), 0x1F);
  EXPECT_EQ(AttrAt(80, 12), 0x1F);
}

TEST_F(ScreenWriting, FrameStyles) {
  struct Case {
    uint8_t Style;
    const char* Top;  // top-left, horizontal, top-right
    const char* Middle;
    const char* Bottom;
  } cases[] = {
      {0, "   ", " i ", "   "},
      {1, "\xDA\xC4\xBF", "\xB3i\xB3", "\xC0\xC4\xD9"},
      {3, "\xD6\xC4\xB7", "\xBAi\xBA", "\xD3\xC4\xBD"},
      {4, "\xD5\xCD\xB8", "\xB3i\xB3", "\xD4\xCD\xBE"},
      {7, "\x07\x07\x07", "\x07i\x07", "\x07\x07\x07"},
  };
  for (const Case& c : cases) {
    // Wipes the previous style and gives the middle a known character. The 'i' also ends the hex
    // escape in "\xB3i"; a letter from a to f would be read as part of it.
    FillArea(10, 5, 12, 7, 7, 0, 'i');
    DrawFrame(10, 5, 12, 7, 7, 0, c.Style);
    EXPECT_EQ(RowText(5, 10, 3), c.Top) << int(c.Style);
    EXPECT_EQ(RowText(6, 10, 3), c.Middle) << int(c.Style);
    EXPECT_EQ(RowText(7, 10, 3), c.Bottom) << int(c.Style);
  }
}

TEST_F(ScreenWriting, DegenerateFrames) {
  // One row: the bottom characters are written last.
  DrawFrame(10, 3, 15, 3, 7, 0, 1);
  // The bottom line replaces the top one, corners included.
  EXPECT_EQ(RowText(3, 10, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
  // One column: the run length 255 gives one character after x1, and the
  // right corner lands on x1.
  FillArea(20, 5, 22, 8, 7, 0, '.');
  // The run is x2 - x1 - 1 long, here -1, which is 255 in a byte; RepeatChar turns that count into
  // one character as well. Column 22 therefore keeps its dot.
  DrawFrame(20, 5, 20, 7, 7, 0, 2);
  EXPECT_EQ(RowText(5, 20, 3), "\xBB\xCD.");
  EXPECT_EQ(RowText(6, 20, 3), "\xBA..");
  EXPECT_EQ(RowText(7, 20, 3), "\xBC\xCD.");
  // Rows y2 < y1: the middle rows are an empty range.
  FillArea(30, 1, 32, 6, 7, 0, '.');
  DrawFrame(30, 5, 32, 2, 7, 0, 1);
  EXPECT_EQ(RowText(3, 30, 3), "...");
  EXPECT_EQ(RowText(4, 30, 3), "...");
}

TEST_F(ScreenWriting, FramedBoxLeavesABlankColumnOutsideTheFrame) {
  FillArea(1, 5, 80, 21, 7, 0, '.');
  // The frame stands one column inside the box, at 9 and 71, but on its first and last rows, 6 and
  // 20. That leaves 61 blank columns inside, 10 to 70.
  FramedBox(8, 6, 72, 20, 15, 1, 1);
  EXPECT_EQ(CharAt(7, 6), '.');
  EXPECT_EQ(CharAt(8, 6), ' ');
  EXPECT_EQ(AttrAt(8, 6), 0x1F);
  EXPECT_EQ(CharAt(9, 6), 0xDA);
  EXPECT_EQ(CharAt(71, 6), 0xBF);
  EXPECT_EQ(CharAt(72, 6), ' ');
  EXPECT_EQ(AttrAt(72, 20), 0x1F);
  EXPECT_EQ(CharAt(73, 6), '.');
  EXPECT_EQ(CharAt(9, 13), 0xB3);
  EXPECT_EQ(CharAt(71, 13), 0xB3);
  EXPECT_EQ(RowText(13, 10, 61), std::string(61, ' '));
  EXPECT_EQ(CharAt(9, 20), 0xC0);
  EXPECT_EQ(CharAt(71, 20), 0xD9);
  EXPECT_EQ(CharAt(8, 21), '.');
}

TEST_F(ScreenWriting, WriteAtCursorMovesTheCursorAfterTheText) {
  // WriteAtCursor has no colour argument and takes this one.
  Video->CurrentAttr = 0x2F;
  MoveCursor(10, 4);
  WriteAtCursor("hello");
  EXPECT_EQ(RowText(4, 10, 5), "hello");
  EXPECT_EQ(AttrAt(10, 4), 0x2F);
  // Column 10 plus five characters.
  EXPECT_EQ(Cursor(), std::make_pair(15, 4));
  MoveCursor(78, 5);
  WriteAtCursor("abcd");  // would end beyond column 80: the cursor stays
  EXPECT_EQ(Cursor(), std::make_pair(78, 5));
  // Only the cursor is held back: the text is still written in full, and its fourth character
  // lands on the next row.
  EXPECT_EQ(CharAt(1, 6), 'd');
}

}  // namespace
}  // namespace console
