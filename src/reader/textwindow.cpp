// The text window: document lines painted item by item straight from the
// chunk into screen memory, and the movements over them.
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "document/image.h"
#include "reader/viewer.h"

namespace reader {
namespace {

constexpr uint8_t kLeftMark = 174;
constexpr uint8_t kRightMark = 175;
constexpr uint8_t kPageMark = 126;

// A position past the chunk reads as a line end: no image, however damaged,
// makes the window read outside its chunk.
inline uint8_t ByteAt(const uint8_t* chunk, unsigned p) {
  // Positions count from 1. Position 0 wraps to the largest unsigned value, fails the bound as
  // well and reads as 13.
  unsigned offset = p - 1;
  return offset < document::kChunkSize ? chunk[offset] : 13;
}

void WriteByte(int x, uint8_t row, uint8_t attr, uint8_t ch) {
  console::FastWrite(uint8_t(x), row, attr, platform::TextRef(&ch, 1));
}

// A count of zero or less draws nothing, which lets callers pass a computed remainder such as 81 -
// x unchecked. The cap is the size of the cell buffer.
void WriteRepeated(int x, uint8_t row, uint8_t attr, uint8_t ch, int count) {
  if (count <= 0) return;
  if (count > 80) count = 80;
  uint8_t cells[80];
  for (int i = 0; i < count; ++i) cells[i] = ch;
  console::FastWrite(uint8_t(x), row, attr, platform::TextRef(cells, count));
}

// Codes 127 to 254 map to entries 0 to 127; callers must check that range first. Skipping and
// drawing both take the width from here, so scrolled and unscrolled lines agree.
inline int PhraseWidth(uint8_t code) {
  const document::Phrase& phrase = document::Phrases().Entries[code - 127];
  return phrase.Length < 6 ? phrase.Length : 6;
}

// Columns an item of a plain line takes on the screen.
inline int ItemWidth(uint8_t b, bool phrases) {
  // A tab is a fixed eight columns, not a move to the next tab stop.
  if (b == 9) return 8;
  if (phrases && b >= 127 && b <= 254) return PhraseWidth(b);
  if (document::IsEmphasisCode(b) || b == kPageMark) return 0;
  return 1;
}

// The text has rows 2 to ScreenRows - 1. On 25 rows that is 23 lines, and a page step is 22, so
// one line stays in view from page to page.
int WindowRows() { return console::Video->ScreenRows - 2; }
int PageStep() { return console::Video->ScreenRows - 3; }

}  // namespace

// Paints one document line over the full width of a row. It finds the line's bytes in its chunk,
// strips the leading markers, skips what is scrolled off to the left, then draws items until the
// 13 or the right edge. A line number outside the document gives a blank row.
void DrawTextLine(uint16_t line, uint8_t row) {
  const console::SchemeState& scheme = *console::Scheme;
  document::DecoderState& d = *document::Decoder;
  const document::DocumentHeader& h = document::Header();
  const ViewerState& v = *Viewer;
  const uint8_t normal = scheme.NormalAttr;
  uint8_t attr = normal;
  // Start values for the cells left of the first whole item: in a plain line they come out as
  // blanks.
  d.RunAttr = normal;
  d.RunChar = ' ';

  if (line == 0 || line > v.LineCount || line > document::kMaxLines) {
    WriteRepeated(1, row, normal, ' ', 80);
    return;
  }

  document::SelectChunk(line);
  const uint8_t* chunk = document::CurrentChunk();
  // The index holds an offset from 0, while ByteAt counts from 1.
  unsigned p = unsigned(h.LineIndex[line]) + 1;
  // With phrase coding on, a leading 1 marks a line whose bytes 127 to 254 are characters, not
  // phrases. The marker itself is stepped over.
  d.LiteralLine = h.PhraseCoding != 0 && ByteAt(chunk, p) == 1;
  if (d.LiteralLine) ++p;
  document::ClassifyLine(uint16_t(p));
  const bool picture = d.PictureLine;
  const bool phrases = h.PhraseCoding != 0 && !d.LiteralLine;

  int w;
  if (picture) {
    ++p;
    w = 0;
  } else {
    // A leading "-C-" or "[X...]" is not shown. Without the closing bracket the skip stops at the
    // 13, and the line appears empty.
    if (ByteAt(chunk, p) == '-' && ByteAt(chunk, p + 1) == 'C' && ByteAt(chunk, p + 2) == '-') {
      p += 3;
    } else if (ByteAt(chunk, p) == '[' && ByteAt(chunk, p + 1) == 'X') {
      p += 2;
      while (ByteAt(chunk, p) != ']' && ByteAt(chunk, p) != 13) ++p;
      if (ByteAt(chunk, p) == ']') ++p;
    }
    w = h.LeftMargin;
  }

  int x;
  const int offset = v.HorizontalOffset;
  bool visible = true;
  if (offset == 0) {
    x = picture ? 1 : h.LeftMargin + 1;
  } else {
    // Skip what lies left of the window; emphasis there has no effect.
    unsigned q = p;
    // The loop ends after the first item that reaches past the offset. With no margin, offset 5
    // and a leading tab, w becomes 8 and x becomes 4: columns 1 to 3 hold the rest of the tab.
    while (ByteAt(chunk, q) != 13 && w <= offset) {
      if (picture) {
        uint16_t r = uint16_t(q);
        document::ReadRun(r);
        q = r;
        w += d.RunCount;
      } else {
        w += ItemWidth(ByteAt(chunk, q), phrases);
        ++q;
      }
    }
    // The line ends left of the window. With x = 1 the closing fill blanks the whole row.
    if (ByteAt(chunk, q) == 13 && w <= offset) {
      x = 1;
      visible = false;
    } else {
      p = q;
      x = w - offset + 1;
      // The item that crosses the left edge: the rest of a run, or blanks.
      WriteRepeated(1, row, d.RunAttr, d.RunChar, x - 1);
    }
  }

  if (visible) {
    if (!picture) console::FastWrite(1, row, normal, v.MarginText);
    for (;;) {
      uint8_t b = ByteAt(chunk, p);
      if (b == 13) break;
      if (picture) {
        uint16_t r = uint16_t(p);
        document::ReadRun(r);
        p = r;
        if (x <= 80) {
          int n = d.RunCount;
          // A run of 10 at column 75 is cut to 6, leaving x at 81. Later runs are still read but
          // not drawn, so p arrives at the 13 and a picture line gets no right mark.
          if (x + n > 80) n = 81 - x;
          WriteRepeated(x, row, d.RunAttr, d.RunChar, n);
          x += n;
        }
        continue;
      }
      if (document::IsEmphasisCode(b)) {
        attr = b == 6    ? scheme.HighlightAttrA
               : b == 16 ? scheme.HighlightAttrB
               : b == 3  ? scheme.HighlightAttrC
                         : normal;
      } else if (b == 9) {
        // At column 76 a tab draws 5 cells, yet x still grows by 8; the cap after the loop brings
        // it back to 81.
        int n = x <= 73 ? 8 : x <= 80 ? 81 - x : 0;
        WriteRepeated(x, row, attr, ' ', n);
        x += 8;
      } else if (phrases && b >= 127 && b <= 254) {
        int len = PhraseWidth(b);
        if (x + len - 1 <= 80) {
          if (len > 0)
            console::FastWrite(uint8_t(x), row, attr,
                               platform::TextRef(document::Phrases().Entries[b - 127].Chars, len));
          x += len;
        }
      } else if (b == kPageMark) {
        if (x > 80) {
          ++p;
          break;
        }
      } else {
        if (x > 80) {
          ++p;
          break;
        }
        WriteByte(x, row, attr, b == 12 ? ' ' : b);
        ++x;
      }
      ++p;
    }
    // A line that fills column 80 exactly also leaves x at 81, but p then stands on its 13 and no
    // mark is drawn.
    if (x > 80 && ByteAt(chunk, p) != 13) WriteByte(80, row, attr, kRightMark);
  }

  if (x > 81) x = 81;
  // Uses the attribute in force at the end, so emphasis left open colours the rest of the row.
  WriteRepeated(x, row, attr, ' ', 81 - x);
  // Written last, over whatever the line put into column 1.
  if (offset > 0) WriteByte(1, row, attr, kLeftMark);
}

void RedrawTextWindow() {
  int top = Viewer->TopLine;
  int rows = WindowRows();
  for (int k = 0; k < rows; ++k) {
    int line = top + k;
    // The sum is an int and is capped, so a number past 65,535 does not wrap round to an early
    // line. Rows below the last line come out blank.
    DrawTextLine(line > 0xFFFF ? 0xFFFF : uint16_t(line), uint8_t(2 + k));
  }
}

// Moves the text rows by one without touching the title and status rows, which lie outside the
// window set here. The caller must then draw the freed row: the top one after an insert, the
// bottom one after a delete. The full-screen window is put back at the end.
void ScrollTextWindow(bool insert) {
  uint8_t rows = console::Video->ScreenRows;
  console::Video->CurrentAttr = console::Scheme->NormalAttr;
  console::SetTextWindow(1, 2, 80, uint8_t(rows - 1));
  console::MoveCursor(1, 1);
  if (insert)
    console::InsertLine();
  else
    console::DeleteLine();
  console::SetTextWindow(1, 1, 80, rows);
}

void LineDown() {
  ViewerState& v = *Viewer;
  // True once the last line is on the screen.
  if (v.TopLine + PageStep() >= v.LineCount) return;
  ScrollTextWindow(false);
  ++v.TopLine;
  DrawTextLine(uint16_t(v.TopLine + PageStep()), uint8_t(console::Video->ScreenRows - 1));
}

void LineUp() {
  ViewerState& v = *Viewer;
  if (v.TopLine <= 1) return;
  ScrollTextWindow(true);
  --v.TopLine;
  DrawTextLine(v.TopLine, 2);
}

void PageDown() {
  ViewerState& v = *Viewer;
  if (v.TopLine + PageStep() >= v.LineCount) return;
  v.TopLine = uint16_t(v.TopLine + PageStep());
  RedrawTextWindow();
}

void PageUp() {
  ViewerState& v = *Viewer;
  if (v.TopLine <= 1) return;
  // Tested before subtracting, so TopLine does not drop below 1.
  v.TopLine = v.TopLine < PageStep() + 1 ? 1 : uint16_t(v.TopLine - PageStep());
  RedrawTextWindow();
}

void GoTop() {
  Viewer->TopLine = 1;
  RedrawTextWindow();
}

void GoEnd() {
  ViewerState& v = *Viewer;
  // A text that fits into one window has no later position to go to. Otherwise the last line lands
  // on the bottom row: 100 lines on 25 rows give TopLine 78.
  if (PageStep() + 1 >= v.LineCount) return;
  v.TopLine = uint16_t(v.LineCount - PageStep());
  RedrawTextWindow();
}

void ScrollLeftOne() {
  ViewerState& v = *Viewer;
  if (v.HorizontalOffset == 0) return;
  --v.HorizontalOffset;
  RedrawTextWindow();
}

void ScrollRightOne() {
  ViewerState& v = *Viewer;
  // An offset of 185 may still move, so the highest reachable is 186 here and 193 in
  // ScrollRightStep; both fit in 8 bits.
  if (v.HorizontalOffset > 185) return;
  ++v.HorizontalOffset;
  RedrawTextWindow();
}

void ScrollLeftStep() {
  ViewerState& v = *Viewer;
  // Compared first, because subtracting 8 from a smaller offset would wrap.
  v.HorizontalOffset = v.HorizontalOffset < 8 ? 0 : uint8_t(v.HorizontalOffset - 8);
  RedrawTextWindow();
}

void ScrollRightStep() {
  ViewerState& v = *Viewer;
  if (v.HorizontalOffset > 185) return;
  v.HorizontalOffset = uint8_t(v.HorizontalOffset + 8);
  RedrawTextWindow();
}

}  // namespace reader
