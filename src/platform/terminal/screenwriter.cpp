#include "platform/terminal/screenwriter.h"

#include "platform/cp437.h"
#include "platform/terminal/glyphs.h"

namespace platform::terminal {
namespace {

constexpr int kDefaultColour = -1;  // the terminal's own
constexpr int kUnknownColour = -2;  // after a reset that may not have reset colours

const uint8_t* CellAt(const VideoView& frame, int row, int column) {
  return frame.Cells + (row * kScreenColumns + column) * 2;
}

bool Blank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 255; }

size_t GlyphBytes(uint8_t ch) {
  char buf[4];
  return EncodeUtf8(ScreenGlyph(ch), buf);
}

}  // namespace

CellLook ScreenWriter::Wanted(const CellLook& look) const {
  CellLook want = look;
  if (caps_.Colours == 0) want.Fg = want.Bg = kDefaultColour;
  return want;
}

void ScreenWriter::Forget() {
  penKnown_ = false;
  row_ = column_ = -1;
  cursorShown_ = -1;
}

void ScreenWriter::Plain(int row, int column, std::string& out) {
  if (row >= 0) Move(row, column, out);
  ShowCursor(true, out);
  out += caps_.ExitAttributes;
  out += caps_.OriginalColours;
  penKnown_ = false;
}

void ScreenWriter::Move(int row, int column, std::string& out) {
  if (row == row_ && column == column_) return;
  std::string best = Expand(caps_.CursorAddress, row, column);
  auto consider = [&](std::string s) {
    if (!s.empty() && s.size() < best.size()) best = std::move(s);
  };
  // Along the row (from a known column, or from the margin by a return).
  auto along = [&](int from) -> std::string {
    if (from == column) return std::string();
    std::string s = Expand(caps_.CursorAddress, row, column);
    auto shorter = [&](std::string t) {
      if (!t.empty() && t.size() < s.size()) s = std::move(t);
    };
    if (column == 0) shorter(caps_.CarriageReturn);
    if (from >= 0 && column > from) shorter(Expand(caps_.Right, column - from));
    shorter(Expand(caps_.Column, column));
    if (from < 0 && !caps_.CarriageReturn.empty() && column > 0)
      shorter(caps_.CarriageReturn + Expand(caps_.Right, column));
    return s;
  };
  if (row == row_) consider(along(column_));
  // One row down (never from the last row, where a line feed scrolls).
  if (row_ >= 0 && row == row_ + 1 && !caps_.Down.empty()) {
    if (column_ >= 0)
      consider(caps_.Down + along(column_));
    else if (!caps_.CarriageReturn.empty())
      consider(caps_.CarriageReturn + caps_.Down + along(0));
  }
  // Some rows up or down, then along.
  if (row_ >= 0 && row != row_) {
    std::string vertical = row > row_ ? Expand(caps_.DownBy, row - row_) : Expand(caps_.UpBy, row_ - row);
    if (!vertical.empty()) {
      if (column_ >= 0)
        consider(vertical + along(column_));
      else if (!caps_.CarriageReturn.empty())
        consider(caps_.CarriageReturn + vertical + along(0));
    }
  }
  out += best;
  row_ = row;
  column_ = column;
}

void ScreenWriter::Pen(const CellLook& look, std::string& out) {
  CellLook want = Wanted(look);
  if (penKnown_ && want == pen_) return;
  bool reset = !penKnown_ || (pen_.Bold && !want.Bold) || (pen_.Blink && !want.Blink) ||
               (pen_.Underline && !want.Underline) || (pen_.Reverse && !want.Reverse);
  if (reset) {
    out += caps_.ExitAttributes;
    bool colours = caps_.Colours != 0;
    pen_ = CellLook{colours ? kUnknownColour : kDefaultColour, colours ? kUnknownColour : kDefaultColour};
    penKnown_ = true;
  }
  if (want.Bold && !pen_.Bold) out += caps_.Bold;
  if (want.Blink && !pen_.Blink) out += caps_.Blink;
  if (want.Underline && !pen_.Underline) out += caps_.Underline;
  if (want.Reverse && !pen_.Reverse) out += caps_.Reverse;
  if (caps_.Colours != 0) {
    if (want.Fg != pen_.Fg) out += Expand(caps_.Foreground, want.Fg);
    if (want.Bg != pen_.Bg) out += Expand(caps_.Background, want.Bg);
  }
  pen_ = want;
}

void ScreenWriter::ShowCursor(bool show, std::string& out) {
  if (cursorShown_ == int(show)) return;
  out += show ? caps_.CursorNormal : caps_.CursorHidden;
  cursorShown_ = show;
}

void ScreenWriter::Scroll(const ScreenScroll& s, int rows, std::string& out) {
  int by = s.Lines > 0 ? s.Lines : -s.Lines;
  if (!caps_.DeleteLines.empty() && !caps_.InsertLines.empty()) {
    // Lines out at one end of the block and in at the other: the rows below
    // it go up and come down again.
    int outAt = s.Lines > 0 ? s.Top : s.Bottom - by + 1;
    int inAt = s.Lines > 0 ? s.Bottom - by + 1 : s.Top;
    if (s.Lines > 0 || s.Bottom < rows - 1) {
      Move(outAt, 0, out);
      out += by == 1 && !caps_.DeleteLine.empty() ? caps_.DeleteLine : Expand(caps_.DeleteLines, by);
      column_ = -1;
    }
    if (s.Lines < 0 || s.Bottom < rows - 1) {
      Move(inAt, 0, out);
      out += by == 1 && !caps_.InsertLine.empty() ? caps_.InsertLine : Expand(caps_.InsertLines, by);
      column_ = -1;
    }
    return;
  }
  out += Expand(caps_.ScrollRegion, s.Top, s.Bottom);
  row_ = column_ = -1;  // where the region leaves the cursor varies
  if (s.Lines > 0) {
    Move(s.Bottom, 0, out);
    for (int i = 0; i < by; ++i) out += caps_.ScrollForward;
  } else {
    Move(s.Top, 0, out);
    for (int i = 0; i < by; ++i) out += caps_.ScrollReverse;
  }
  out += Expand(caps_.ScrollRegion, 0, rows - 1);
  row_ = column_ = -1;
}

void ScreenWriter::Advanced(int column, int columns) {
  column_ = column;
  if (column < columns) return;
  // At the margin the cursor waits there, or has gone to the next row.
  column_ = -1;
  if (!caps_.EatNewline) row_ = -1;
}

void ScreenWriter::Row(const ShownScreen& shown, const VideoView& frame, bool mono, int row, int first, int last,
                       int columns, int rows, std::string& out) {
  auto lookAt = [&](int c) {
    return LookOf(CellAt(frame, row, c)[1], frame.Blink, caps_.Colours, mono);
  };
  int c = first;
  while (c < last) {
    // Unchanged cells are passed over where moving costs less than writing.
    if (shown.SameCell(frame, row, c)) {
      int n = 0;
      size_t bytes = 0;
      while (c + n < last && shown.SameCell(frame, row, c + n)) bytes += GlyphBytes(CellAt(frame, row, c + n++)[0]);
      if (bytes > 5 || row_ != row || column_ != c) {
        c += n;
        continue;
      }
    }
    const uint8_t* cell = CellAt(frame, row, c);
    CellLook look = lookAt(c);
    // The same cell n times.
    int n = 1;
    while (c + n < last && CellAt(frame, row, c + n)[0] == cell[0] && CellAt(frame, row, c + n)[1] == cell[1]) ++n;
    // Blanks to the end of the terminal's row: one erase, where erasing
    // gives them the right background.
    bool toEnd = c + n == last && last == columns;
    if (toEnd && n >= 4 && Blank(cell[0]) && !caps_.EraseLine.empty() && !look.Reverse && !look.Underline &&
        (caps_.BackColourErase || caps_.Colours == 0)) {
      Move(row, c, out);
      Pen(look, out);
      out += caps_.EraseLine;
      return;
    }
    char32_t glyph = ScreenGlyph(cell[0]);
    bool lastCell = row == rows - 1 && c + n == columns;
    if (n >= 8 && glyph < 0x7F && glyph >= 0x20 && !caps_.Repeat.empty() && !lastCell) {
      Move(row, c, out);
      Pen(look, out);
      out += Expand(caps_.Repeat, int(glyph), n);
      c += n;
      Advanced(c, columns);
      continue;
    }
    // Writing the terminal's last cell would scroll it where the margin
    // does not hold the cursor back.
    if (row == rows - 1 && c == columns - 1 && caps_.AutoMargin && !caps_.EatNewline) return;
    Move(row, c, out);
    Pen(look, out);
    char buf[4];
    out.append(buf, EncodeUtf8(glyph, buf));
    Advanced(++c, columns);
  }
}

void ScreenWriter::Update(ShownScreen& shown, const VideoView& frame, bool mono, int rows, int columns,
                          int cursorRow, int cursorColumn, std::string& out) {
  ShownScreen::Update u = shown.Compare(frame, mono);
  int visibleRows = frame.Rows < rows ? frame.Rows : rows;
  int width = kScreenColumns < columns ? kScreenColumns : columns;
  if (u.Changed) {
    ScreenScroll scroll;
    if (u.Clear) {
      out += caps_.ExitAttributes;
      out += caps_.OriginalColours;
      pen_ = CellLook{kDefaultColour, kDefaultColour};
      penKnown_ = true;
      out += caps_.Clear;
      row_ = column_ = 0;
    } else if (!u.Repaint && !caps_.CursorAddress.empty() &&
               ((!caps_.DeleteLines.empty() && !caps_.InsertLines.empty()) ||
                (!caps_.ScrollRegion.empty() && !caps_.ScrollForward.empty()))) {
      scroll = shown.FindScroll(frame, 2);
      if (scroll.Lines < 0 && caps_.DeleteLines.empty() && caps_.ScrollReverse.empty()) scroll = ScreenScroll();
      if (scroll.Bottom >= visibleRows) scroll = ScreenScroll();
    }
    auto draw = [&](int r) {
      int first, last;
      if (!shown.ChangedSpan(frame, r, first, last)) return;
      if (last > width) last = width;
      if (first < last) Row(shown, frame, mono, r, first, last, columns, rows, out);
    };
    // First a row that starts in the pen's colours, which saves changing
    // them twice; before the scroll if the scroll leaves it be.
    int lead = -1;
    for (int r = 0; r < visibleRows && lead < 0 && penKnown_; ++r) {
      int first, last;
      if ((scroll.Lines == 0 || r < scroll.Top || r > scroll.Bottom) && shown.ChangedSpan(frame, r, first, last) &&
          first < width && Wanted(LookOf(CellAt(frame, r, first)[1], frame.Blink, caps_.Colours, mono)) == pen_)
        lead = r;
    }
    if (lead >= 0) draw(lead);
    if (scroll.Lines != 0) {
      // Where erasing takes the background, the rows that come in are
      // blank in the pen's colours: set it to the blanks of the first.
      const uint8_t* fill = nullptr;
      if (caps_.BackColourErase) {
        int in = scroll.Lines > 0 ? scroll.Bottom - scroll.Lines + 1 : scroll.Top;
        const uint8_t* cell = CellAt(frame, in, 0);
        CellLook look = LookOf(cell[1], frame.Blink, caps_.Colours, mono);
        if (Blank(cell[0]) && !look.Reverse && !look.Underline) {
          Pen(look, out);
          fillCell_[0] = ' ';
          fillCell_[1] = cell[1];
          fill = fillCell_;
        }
      }
      Scroll(scroll, rows, out);
      shown.ApplyScroll(scroll, fill);
    }
    for (int r = 0; r < visibleRows; ++r)
      if (r != lead) draw(r);
    shown.Record(frame, mono);
  }
  bool show = cursorRow >= 0;
  if (show) Move(cursorRow, cursorColumn, out);
  ShowCursor(show, out);
}

}  // namespace platform::terminal
