// The text window: document lines painted item by item straight from the
// chunk into screen memory, and the movements over them.
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "document/image.h"
#include "document/layout.h"
#include "viewer/viewer.h"

namespace viewer {
namespace {

constexpr uint8_t kLeftMark = 174;
constexpr uint8_t kRightMark = 175;

void WriteByte(int x, uint8_t row, uint8_t attr, uint8_t ch) {
  console::FastWrite(uint8_t(x), row, attr, platform::TextRef(&ch, 1));
}

// A count of zero or less writes nothing, so callers can pass a computed width unchecked; the cap
// at 80 is the size of cells.
void WriteRepeated(int x, uint8_t row, uint8_t attr, uint8_t ch, int count) {
  if (count <= 0) return;
  if (count > 80) count = 80;
  uint8_t cells[80];
  for (int i = 0; i < count; ++i) cells[i] = ch;
  console::FastWrite(uint8_t(x), row, attr, platform::TextRef(cells, count));
}

int WindowRows() { return console::Video->ScreenRows - 2; }
// One less than the window's rows, so a page move keeps one line in view; TopLine + PageStep() is
// the line on the bottom row.
int PageStep() { return console::Video->ScreenRows - 3; }

}  // namespace

void DrawTextLine(uint16_t line, uint8_t row) {
  const console::SchemeState& scheme = *console::Scheme;
  document::DecoderState& d = *document::Decoder;
  const ViewerState& v = *Viewer;
  const uint8_t normal = scheme.NormalAttr;
  // Edge and Run paint with these shared values, so they are set back before each line.
  d.RunAttr = normal;
  d.RunChar = ' ';

  // Rows past the document's end are blanked, which RedrawTextWindow relies on for short
  // documents.
  if (line == 0 || line > v.LineCount || line > document::kMaxLines) {
    WriteRepeated(1, row, normal, ' ', 80);
    return;
  }

  // Writes the items straight into screen memory.
  struct CellSink {
    const console::SchemeState& scheme;
    const document::DecoderState& d;
    const ViewerState& v;
    uint8_t row;
    uint8_t attr;

    void Hidden(int) {}
    // An item cut by the left edge: x is the column after its visible part, so x = 4 fills columns
    // 1 to 3.
    void Edge(int x, int, bool) { WriteRepeated(1, row, d.RunAttr, d.RunChar, x - 1); }
    void Start(bool picture) {
      if (!picture) console::FastWrite(1, row, scheme.NormalAttr, v.MarginText);
    }
    void Run(int x, int count) {
      if (x > 80) return;
      // A run of 10 from column 75 is cut to 81 - 75 = 6 cells.
      WriteRepeated(x, row, d.RunAttr, d.RunChar, x + count > 80 ? 81 - x : count);
    }
    void Tab(int x) { WriteRepeated(x, row, attr, ' ', x <= 73 ? 8 : x <= 80 ? 81 - x : 0); }
    // The length is not clipped here as in Run and Tab; it has to fit the row already.
    void Phrase(int x, uint8_t code, int length) {
      if (length > 0)
        console::FastWrite(uint8_t(x), row, attr,
                           platform::TextRef(document::Phrases().Entries[code - document::kFirstPhraseCode].Chars,
                                             length));
    }
    // Emphases do not combine: each code replaces the attribute, and one that is none of the three
    // returns to normal.
    void Emphasis(uint8_t code) {
      attr = code == document::kBoldOn        ? scheme.HighlightAttrA
             : code == document::kItalicOn    ? scheme.HighlightAttrB
             : code == document::kUnderlineOn ? scheme.HighlightAttrC
                                              : scheme.NormalAttr;
    }
    void Char(int x, uint8_t b) { WriteByte(x, row, attr, b == document::kFormFeed ? ' ' : b); }
  };
  CellSink sink{scheme, d, v, row, normal};
  const document::LineLayout laid = document::WalkLine(line, v.HorizontalOffset, sink);
  if (laid.More) WriteByte(80, row, sink.attr, kRightMark);
  // X is the next free column; at 81 nothing is left to blank. The rest of the row takes the
  // attribute in force at the line's end.
  const int x = laid.X > 81 ? 81 : laid.X;
  WriteRepeated(x, row, sink.attr, ' ', 81 - x);
  // Written last, since it replaces whatever the line put in column 1.
  if (v.HorizontalOffset > 0) WriteByte(1, row, sink.attr, kLeftMark);
}

void RedrawTextWindow() {
  int top = Viewer->TopLine;
  int rows = WindowRows();
  for (int k = 0; k < rows; ++k) {
    int line = top + k;
    DrawTextLine(line > 0xFFFF ? 0xFFFF : uint16_t(line), uint8_t(2 + k));
  }
}

// The window is narrowed to the rows between the bars so that these stay put, then widened again.
// The row that comes free is left for the caller to paint.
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
  if (v.TopLine + PageStep() >= v.LineCount) return;
  ScrollTextWindow(false);
  ++v.TopLine;
  // TopLine has already advanced, so this is the line new at the bottom.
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
  v.TopLine = v.TopLine < PageStep() + 1 ? 1 : uint16_t(v.TopLine - PageStep());
  RedrawTextWindow();
}

void GoTop() {
  Viewer->TopLine = 1;
  RedrawTextWindow();
}

void GoEnd() {
  ViewerState& v = *Viewer;
  if (PageStep() + 1 >= v.LineCount) return;
  v.TopLine = uint16_t(v.LineCount - PageStep());
  RedrawTextWindow();
}

void ShowFromLine(int line) {
  ViewerState& v = *Viewer;
  // Zero or negative when the document is shorter than the window, hence the lower limit is
  // applied second.
  const int last = v.LineCount - PageStep();
  if (line > last) line = last;
  if (line < 1) line = 1;
  v.TopLine = uint16_t(line);
  // The bars take their position and section from TopLine, so it must be set by now.
  ShowStatusLine();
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
  if (v.HorizontalOffset > 185) return;
  ++v.HorizontalOffset;
  RedrawTextWindow();
}

void ScrollLeftStep() {
  ViewerState& v = *Viewer;
  // Below 8 the subtraction would wrap in the byte: 5 - 8 would become 253.
  v.HorizontalOffset = v.HorizontalOffset < 8 ? 0 : uint8_t(v.HorizontalOffset - 8);
  RedrawTextWindow();
}

void ScrollRightStep() {
  ViewerState& v = *Viewer;
  // From 185 the step reaches 193, still within the byte.
  if (v.HorizontalOffset > 185) return;
  v.HorizontalOffset = uint8_t(v.HorizontalOffset + 8);
  RedrawTextWindow();
}

}  // namespace viewer
