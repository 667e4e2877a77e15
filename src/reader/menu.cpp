// The section menu: the look, its names in one to three columns, and
// a highlight bar moved with the arrow keys.
#include "console/keyboard.h"
#include "console/regions.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/image.h"
#include "platform/bios.h"
#include "platform/keycodes.h"
#include "platform/process.h"
#include "reader/reader.h"
#include "viewer/viewer.h"

namespace reader {
namespace {

// C1 and C2 are section numbers, not counts: the last section in column 1 and in column 2. Y0 is
// the row above the first entry, so section 1 sits on Y0 + 1. SectionMenu sets the two attributes
// once, and redraws keep them.
struct MenuLayout {
  uint8_t Columns;
  int X1, X2, X3;
  int Y0;
  int C1, C2;
  uint8_t MenuAttr, MenuBarAttr;
};

struct StyleColours {
  uint8_t Fg, Bg, BarFg, BarBg;
};
constexpr StyleColours kStyleColours[11] = {
    {0, 0, 0, 0},    // unused: a style of 0 counts as 10
    {15, 1, 0, 3},  {7, 0, 0, 3},  {7, 0, 0, 4},  {15, 4, 0, 3}, {15, 2, 2, 0},
    {2, 0, 0, 7},   {2, 0, 0, 2},  {15, 6, 0, 14}, {15, 9, 15, 0}, {15, 9, 0, 15},
};

int SectionCount() {
  int n = document::Header().SectionCount;
  return n < document::kMaxSections ? n : document::kMaxSections;
}

// The number of columns depends on n alone; w only shifts each column about its fixed centre.
// Remainders go to the earlier columns: 34 sections give C1 = 12 and C2 = 23, so columns of 12, 11
// and 11, and 35 give 12, 12 and 11.
void ComputeLayout(MenuLayout& m, int n, int w) {
  m.X2 = m.X3 = 0;
  m.C1 = n;
  m.C2 = n;
  if (n <= 16) {
    m.Columns = 1;
    m.X1 = 41 - w / 2;
    m.Y0 = 14 - n / 2;
    if (n < 7) --m.Y0;
    // Sixteen entries would start on row 7; one lower, they fill rows 8 to 23.
    if (n == 16) ++m.Y0;
  } else if (n <= 32) {
    m.Columns = 2;
    m.C1 = n - n / 2;
    m.X1 = 21 - w / 2;
    m.X2 = 61 - w / 2;
    m.Y0 = 14 - m.C1 / 2;
    if (n > 30) ++m.Y0;
  } else {
    m.Columns = 3;
    m.C1 = n / 3 + (n % 3 != 0 ? 1 : 0);
    int r = n - m.C1;
    m.C2 = m.C1 + r / 2 + (r % 2 != 0 ? 1 : 0);
    m.X1 = 17 - w / 2;
    m.X2 = 41 - w / 2;
    m.X3 = 65 - w / 2;
    m.Y0 = 14 - m.C1 / 2;
  }
}

// Drawing and click lookup both go through here, so they cannot disagree. With 34 sections (C1 12,
// C2 23) section 25 is the second of column 3, on row Y0 + 2. With fewer columns C1 or C2 equals
// n, so an X left at 0 is not used.
void EntryPlace(const MenuLayout& m, int i, int& x, int& y) {
  if (i <= m.C1) {
    x = m.X1;
    y = m.Y0 + i;
  } else if (i <= m.C2) {
    x = m.X2;
    y = m.Y0 + i - m.C1;
  } else {
    x = m.X3;
    y = m.Y0 + i - m.C2;
  }
}

void DrawEntry(const MenuLayout& m, int i, uint8_t attr) {
  int x, y;
  EntryPlace(m, i, x, y);
  console::FastWrite(uint8_t(x), uint8_t(y), attr, document::SectionName(i));
}

int Lowered(int s, int n) { return s > n ? n : s; }

// Up and Down wrap at the ends. With two columns Left and Right make the same swap: of 17 sections
// (C1 9), 3 goes to 12 and back, while 9 would give 18 and is lowered to 17. An unlisted key
// returns s, so the caller can pass any extended key.
int MovedSelection(const MenuLayout& m, uint8_t key, int s, int n) {
  const int c1 = m.C1, c2 = m.C2;
  switch (key) {
    case platform::kUp: return s <= 1 ? n : s - 1;
    case platform::kDown: return s >= n ? 1 : s + 1;
    case platform::kHome: return 1;
    case platform::kEnd: return n;
    case platform::kLeft:
      if (m.Columns == 2) return s > c1 ? s - c1 : Lowered(s + c1, n);
      if (m.Columns == 3) {
        if (s <= c1) return Lowered(s + c2, n);
        if (s <= c2) return s - c1;
        return s - c2 + c1;
      }
      return s;
    case platform::kRight:
      if (m.Columns == 2) return s > c1 ? s - c1 : Lowered(s + c1, n);
      if (m.Columns == 3) {
        if (s <= c1) return s + c1;
        if (s <= c2) return Lowered(s - c1 + c2, n);
        return s - c2;
      }
      return s;
    default: return s;
  }
}

// Both helpers draw whatever SelectedSection names at that moment, so the old entry must be
// repainted plain before the number changes.
void DrawMenuEntry(const MenuLayout& m) { DrawEntry(m, viewer::Viewer->SelectedSection, m.MenuAttr); }
void DrawMenuEntryLit(const MenuLayout& m) { DrawEntry(m, viewer::Viewer->SelectedSection, m.MenuBarAttr); }

}  // namespace

// Styles up to 10 get a graded bar, higher ones a single character chosen by tens, while
// SectionMenu takes the colours from the units: style 23 is 177 throughout with colour row 3. The
// lengths 20 and 19 leave 41 cells for the middle of an 80-column row.
platform::String80 MenuBarText(uint8_t side) {
  const uint8_t style = document::Header().MenuStyle;
  const int length = side == 1 ? 20 : 19;
  platform::String80 bar;
  if (style <= 10) {
    if (side == 1)
      bar.AppendRepeated(176, 11).AppendRepeated(177, 5).AppendRepeated(178, 3).AppendRepeated(219, 1);
    else
      bar.AppendRepeated(219, 1).AppendRepeated(178, 3).AppendRepeated(177, 5).AppendRepeated(176, 10);
  } else {
    uint8_t ch = style <= 20 ? 176 : style <= 30 ? 177 : style <= 40 ? 178 : 219;
    bar.AppendRepeated(ch, length);
  }
  return bar;
}

namespace {

// The help line stays on the bottom row: on a screen too short for the
// longest column (24 rows for 55 or 56 sections), the entries move up by the
// rows missing.
void FitToScreen(MenuLayout& m, int rows) {
  // With 55 sections C1 is 19 and Y0 is 5, so column 1 ends on row 24; on a screen of 24 rows over
  // is 1 and it ends on row 23.
  int over = m.Y0 + m.C1 - (rows - 1);  // column 1 is never the shorter
  if (over > 0) m.Y0 -= over;
}

// The section under a screen cell, 0 for none.
int EntryAt(const MenuLayout& m, int n, int width, int column, int row) {
  // The names are padded to one width, so a click on the blanks after a short name counts too.
  for (int i = 1; i <= n; ++i) {
    int x, y;
    EntryPlace(m, i, x, y);
    if (row == y && column >= x && column < x + width) return i;
  }
  return 0;
}

// The whole menu screen at the current height.
void DrawMenuScreen(MenuLayout& m, int n) {
  console::VideoState& video = *console::Video;
  document::DocumentHeader& h = document::Header();
  viewer::ViewerState& v = *viewer::Viewer;
  const uint8_t rows = video.ScreenRows;
  const uint8_t attr = m.MenuAttr;
  const uint8_t fg = attr & 0x0F, bg = attr >> 4;
  console::FillArea(1, 1, 80, rows, fg, bg, ' ');

  ComputeLayout(m, n, v.SectionNameWidth);
  // The three columns are 24 cells apart, so 22 leaves two blank cells between names. The cut
  // changes the document's own names and lasts; the layout is computed again because its X values
  // came from the old width.
  if (m.Columns == 3 && v.SectionNameWidth > 22) {
    for (int i = 1; i <= n; ++i) document::SectionName(i).Cut(22);
    v.SectionNameWidth = 22;
    ComputeLayout(m, n, v.SectionNameWidth);
  }
  FitToScreen(m, rows);

  // The frame comes before the heading rows, which write all 80 cells and so cover its top and
  // sides there.
  console::DrawFrame(1, 1, 80, rows, fg, bg, 1);

  const int headings = h.HeadingCount < document::kMaxHeadings ? h.HeadingCount : document::kMaxHeadings;
  if (headings > 0) {
    const platform::String80 left = MenuBarText(1), right = MenuBarText(2);
    auto barRow = [&](uint8_t row, uint8_t middle) {
      platform::String80 text = left;
      text.AppendRepeated(middle, 41);
      text.Append(right);
      console::FastWrite(1, row, attr, text);
    };
    barRow(1, 223);
    for (int k = 1; k <= headings; ++k) {
      barRow(uint8_t(1 + k), ' ');
      console::MessageCentred(1, 80, uint8_t(1 + k), 14, bg, h.Headings[k - 1]);
    }
    // Entries moved up onto the bar's row take its place.
    if (m.Y0 + 1 > headings + 2) barRow(uint8_t(headings + 2), 220);
  }

  if (v.SelectedSection < 1 || v.SelectedSection > n) v.SelectedSection = 1;
  for (int i = 1; i <= n; ++i) DrawEntry(m, i, attr);
  DrawMenuEntryLit(m);

  video.CurrentAttr = attr;
  console::WriteCentred(1, 80, rows, attr,
                        " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ");
}

}  // namespace

void SectionMenu() {
  console::VideoState& video = *console::Video;
  console::KeyboardState& kb = *console::Keyboard;
  document::DocumentHeader& h = document::Header();
  viewer::ViewerState& v = *viewer::Viewer;
  const int n = SectionCount();
  MenuLayout m{};

  // Styles 8 to 10 use background colours above 7, which need the attribute's top bit; VGA text
  // mode shows that bit as blinking unless blinking is switched off.
  console::DisableBlink(video.AdapterKind);
  if (console::ColourScreen()) {
    // Stored back in the header because MenuBarText reads the style from there when the screen is
    // drawn.
    if (h.MenuStyle > 50) h.MenuStyle = 1;
    int k = h.MenuStyle % 10;
    if (k == 0) k = 10;
    const StyleColours& c = kStyleColours[k];
    m.MenuAttr = console::MakeAttr(c.Fg, c.Bg);
    m.MenuBarAttr = console::MakeAttr(c.BarFg, c.BarBg);
  } else {
    m.MenuAttr = console::MakeAttr(15, 0);
    m.MenuBarAttr = console::MakeAttr(0, 7);
  }
  DrawMenuScreen(m, n);

  uint8_t key;
  for (;;) {
    // A new screen height: the menu again, laid out for it.
    if (console::ApplyScreenChange()) DrawMenuScreen(m, n);
    key = console::UpcaseKey(console::GetKey());
    if (kb.ExtendedKey && key == console::kScreenChangeKey) continue;
    // A place asked for by the host is the key loop's: the menu closes as
    // with Esc, and the key loop goes there.
    if (kb.ExtendedKey && key == console::kPlaceKey) {
      kb.ExtendedKey = false;
      key = platform::kEsc;
      break;
    }
    if (kb.ExtendedKey && key == console::kMouseClickKey) {
      // A click selects a section; a click on the selected one opens it.
      uint8_t column, row;
      if (!console::MouseClickCell(column, row)) continue;
      int clicked = EntryAt(m, n, v.SectionNameWidth, column, row);
      if (clicked == 0) continue;
      if (clicked == v.SelectedSection) {
        // KeyLoop reads this flag after the menu returns: left set, Jumps would take its 'M' for
        // an extended key and the chosen section would not be noted as a jump.
        kb.ExtendedKey = false;
        key = platform::kEnter;
        break;
      }
      DrawMenuEntry(m);
      v.SelectedSection = uint8_t(clicked);
      DrawMenuEntryLit(m);
      continue;
    }
    DrawMenuEntry(m);
    if (kb.ExtendedKey)
      v.SelectedSection = uint8_t(MovedSelection(m, key, v.SelectedSection, n));
    DrawMenuEntryLit(m);
    // Only plain keys end the menu here: the scan code of PgDn has the same value as 'Q', and the
    // flag tells them apart.
    if (!kb.ExtendedKey && (key == platform::kEnter || key == platform::kEsc || key == 'Q')) break;
  }

  // Esc leaves TopLine alone, but SelectedSection stays on the entry last highlighted.
  if (key == platform::kEsc) {
    kb.PromptEndKey = platform::kEsc;
  } else if (key == 'Q') {
    viewer::PrepareChildScreen();
    platform::Halt(0);
  } else {
    kb.PromptEndKey = 0;
  }
  console::HideCursor();
  if (key != platform::kEsc) {
    // SectionAtTop in the key loop applies the same 0-to-1 rule; the two must agree for a section
    // starting at 0 to be recognised at the top.
    uint16_t start = document::SectionStart(v.SelectedSection);
    // The window never shows line 0, whatever the table says.
    v.TopLine = start == 0 ? 1 : start;
  }
  viewer::ShowStatusLine();
  viewer::RedrawTextWindow();
}

}  // namespace reader
