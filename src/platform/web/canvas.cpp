// The canvas: screen memory drawn with the VGA's own fonts and colours, the
// blink and the cursor in the VGA's rhythm, and a child's mode 13h frames.
#include <emscripten.h>

#include <cstring>

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/vga.h"
#include "platform/web/page.h"

// Turns text cells into pixels in Pixels and hands the touched rows to the page. Draw compares a
// view with the cells last shown, copies the changed ones to canvas_ and draws them; each drawn
// cell marks its row dirty, and Flush sends the marked rows in one blit. Blink redraws from
// canvas_ alone, so canvas_ must hold whatever text is on show, a child's included. ShowFrame
// overwrites the same buffer with a graphics frame and blits at once; shownGraphics_ then holds
// Flush back until the text is redrawn in full.
EM_JS(void, WebBlit, (const uint32_t* pixels, int width, int height, int top, int bottom), {
  Module.readerBlit(pixels, width, height, top, bottom);
});

namespace platform::web {

uint32_t Pixels[kWidth * kMaxHeight];

namespace {

#include "font8x16.inc"  // const uint8_t kFont8x16[256 * 16], made at build time

// The PC's sixteen text colours, as the canvas takes them (0xAABBGGRR).
constexpr uint32_t Colour(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16; }
constexpr uint32_t kPalette[16] = {
    Colour(0x000000), Colour(0x0000AA), Colour(0x00AA00), Colour(0x00AAAA), Colour(0xAA0000), Colour(0xAA00AA),
    Colour(0xAA5500), Colour(0xAAAAAA), Colour(0x555555), Colour(0x5555FF), Colour(0x55FF55), Colour(0x55FFFF),
    Colour(0xFF5555), Colour(0xFF55FF), Colour(0xFFFF55), Colour(0xFFFFFF)};

// Blink and cursor rates of the VGA: every 16 and 8 frames at 70 Hz.
constexpr double kBlinkMs = 16 * 1000.0 / 70;
constexpr double kCursorMs = 8 * 1000.0 / 70;

struct Look {
  uint32_t Fg, Bg;
  bool Underline;
};

// What an attribute looks like on this adapter; the blink phase hides
// blinking text.
Look LookOf(uint8_t attr, bool blinkMode, bool blinkOff, bool mono) {
  // Bit 7 of the attribute means blinking only in blink mode; otherwise it is the high bit of the
  // background.
  bool blinks = blinkMode && (attr & 0x80) != 0;
  if (mono) {
    // The monochrome display: normal, bright, underlined, reverse, hidden.
    uint32_t normal = kPalette[7], bright = kPalette[15], black = kPalette[0];
    const MonoShow shown = MonoShowOf(attr);
    Look l{black, black, false};
    if (shown.Reverse) {
      // Reverse keeps the black foreground set above, so only the background is chosen here.
      l.Bg = (!blinkMode && (attr & 0x80)) ? bright : normal;
    } else if (!shown.Hidden) {
      l.Fg = shown.Bright ? bright : normal;
      l.Underline = shown.Underline;
    }
    // Hiding by colour takes the underline away too, as it is drawn in Fg.
    if (blinks && blinkOff) l.Fg = l.Bg;
    return l;
  }
  // Attribute 0x9F is white on blue (colour 1) and blinking in blink mode, but steady white on
  // bright blue (colour 9) without it.
  uint8_t bg = blinkMode ? (attr >> 4) & 0x07 : attr >> 4;
  Look l{kPalette[attr & 0x0F], kPalette[bg], false};
  if (blinks && blinkOff) l.Fg = l.Bg;
  return l;
}

}  // namespace

void WebDisplay::Present(const VideoView& view) {
  // While a child runs, the canvas is the child's; Resume opens the way for the program's views
  // again.
  if (ended_ || child_) return;
  if (!view.TextMode) return;
  Draw(view);
  Flush();
}

void WebDisplay::ShowFrame(const uint8_t* frame) {
  childGraphics_ = true;
  const Rgb* pal = DefaultVgaPalette();
  uint32_t colour[256];
  // Colour parts from 0 to 63 are stretched to 0 to 255, rounding down: 63 gives 255, 32 gives
  // 129.
  for (int i = 0; i < 256; ++i)
    colour[i] = 0xFF000000u | uint32_t(pal[i].B * 255 / 63) << 16 | uint32_t(pal[i].G * 255 / 63) << 8 |
                uint32_t(pal[i].R * 255 / 63);
  // The frame is packed kVgaWidth pixels a row, not kWidth, so it destroys the text pixels and
  // only a full redraw brings them back.
  for (int i = 0; i < kVgaBytes; ++i) Pixels[i] = colour[frame[i]];
  WebBlit(Pixels, kVgaWidth, kVgaHeight, 0, kVgaHeight);
  shownGraphics_ = true;
}

int WebDisplay::CanvasMismatches() {
  if (child_ || shownGraphics_ || ended_) return -1;
  // A buffer other than Pixels, so that the test drawing marks no row dirty; static because it
  // takes about a megabyte.
  static uint32_t fresh[kWidth * kMaxHeight];
  VideoView view = CurrentView();
  int h = CellHeight(), bad = 0;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < kScreenColumns; ++c) {
      if (r == cursorRow_ && c == cursorColumn_) continue;
      DrawCellInto(fresh, view.Cells, r, c);
      bool same = true;
      for (int y = 0; y < h && same; ++y)
        same = std::memcmp(fresh + (r * h + y) * kWidth + c * 8, Pixels + (r * h + y) * kWidth + c * 8, 32) == 0;
      if (!same) ++bad;
    }
  return bad;
}

void WebDisplay::DrawCellInto(uint32_t* pixels, const uint8_t* cells, int row, int column) {
  const uint8_t* cell = cells + (row * kScreenColumns + column) * 2;
  Look l = LookOf(cell[1], blinkMode_, blinkOff_, mono_);
  int h = CellHeight();
  const uint8_t* glyph = h == 16 ? kFont8x16 + cell[0] * 16 : Font8x8() + cell[0] * 8;
  bool cursorHere = cursorOn_ && !child_ && row == cursorRow_ && column == cursorColumn_;
  int cursorFrom = cursorStart_, cursorTo = cursorEnd_;
  if (h == 16 && cursorTo < 8) {
    // The BIOS takes an 8-line cursor shape to the 16-line cell.
    cursorFrom = cursorFrom * 2;
    cursorTo = cursorTo * 2 + 1;
  }
  uint32_t* p = pixels + row * h * kWidth + column * 8;
  for (int y = 0; y < h; ++y, p += kWidth) {
    uint8_t bits = glyph[y];
    if (l.Underline && y == h - 1) bits = 0xFF;
    if (cursorHere && y >= cursorFrom && y <= cursorTo) bits = 0xFF;
    for (int x = 0; x < 8; ++x) p[x] = (bits & (0x80 >> x)) ? l.Fg : l.Bg;
  }
  // Only drawing into the real buffer has anything to send to the page.
  if (pixels == Pixels) MarkDirty(row);
}

// The dirty rows are one span whose end is excluded: marking rows 3 and 10 gives 3 to 11, and the
// rows between are sent along.
void WebDisplay::MarkDirty(int row) {
  if (row < dirtyFrom_) dirtyFrom_ = row;
  if (row >= dirtyTo_) dirtyTo_ = row + 1;
}

// Draws from canvas_, not from the program's screen memory, so a child's text survives. Clearing
// shownGraphics_ lets Flush work again, and forceBlit_ makes it send every row.
void WebDisplay::RedrawAll() {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < kScreenColumns; ++c) DrawCell(r, c);
  shownGraphics_ = false;
  forceBlit_ = true;
}

void WebDisplay::Draw(const VideoView& view) {
  bool mono = CurrentAdapter() == Adapter::Mono;
  if (shownGraphics_) shown_.Forget();  // a child's frame is on the canvas
  ShownScreen::Update u = shown_.Compare(view, mono);
  // These three are set before any cell is drawn, since DrawCell takes the cell height, the blink
  // meaning and the colours from them.
  rows_ = view.Rows;
  blinkMode_ = view.Blink;
  mono_ = mono;
  // The cursor's old cell is drawn again without it.
  bool cursorMoved = cursorOn_ && (view.CursorRow != cursorRow_ || view.CursorColumn != cursorColumn_ ||
                                   view.CursorStart != cursorStart_ || view.CursorEnd != cursorEnd_ ||
                                   !view.CursorVisible);
  // cursorRow_ and cursorColumn_ still name the old place here, and cursorOn_ must be off before
  // the cell is drawn or the cursor would be painted again. The old row may be gone when the row
  // count has dropped, say from 50 to 25.
  if (cursorMoved && cursorRow_ < rows_) {
    cursorOn_ = false;
    DrawCell(cursorRow_, cursorColumn_);
  }
  if (u.Changed) {
    for (int r = 0; r < view.Rows; ++r) {
      int first, last;
      if (!shown_.ChangedSpan(view, r, first, last)) continue;
      for (int c = first; c < last; ++c) {
        int i = (r * kScreenColumns + c) * 2;
        // The cell goes into canvas_ first, because DrawCell reads it from there.
        canvas_[i] = view.Cells[i];
        canvas_[i + 1] = view.Cells[i + 1];
        DrawCell(r, c);
      }
    }
    shown_.Record(view, mono);
    if (u.Repaint) {
      shownGraphics_ = false;
      forceBlit_ = true;
    }
  }
  cursorVisible_ = view.CursorVisible && view.CursorRow < rows_ && view.CursorColumn < kScreenColumns;
  cursorRow_ = view.CursorRow;
  cursorColumn_ = view.CursorColumn;
  cursorStart_ = view.CursorStart & 0x1F;
  cursorEnd_ = view.CursorEnd & 0x1F;
  bool wantOn = cursorVisible_ && !cursorPhaseOff_;
  // In the off phase the cursor is left undrawn; Blink shows it at its next step.
  if (wantOn && (!cursorOn_ || cursorMoved)) {
    cursorOn_ = true;
    DrawCell(cursorRow_, cursorColumn_);
  }
}

bool WebDisplay::HasBlinkingCells() const {
  if (!blinkMode_) return false;
  for (int i = 1; i < rows_ * kScreenColumns * 2; i += 2)
    if (canvas_[i] & 0x80) return true;
  return false;
}

// An overdue step gives 0, and a fraction is rounded up so that the wait does not end just before
// the step: 0.3 ms left gives 1. During a child's text only blinking cells count, not the cursor.
int WebDisplay::NextBlinkMs(double now) {
  if (child_ && childGraphics_) return -1;
  double next = -1;
  if (HasBlinkingCells()) next = lastBlink_ + kBlinkMs;
  if (cursorVisible_ && !child_ && (next < 0 || lastCursor_ + kCursorMs < next)) next = lastCursor_ + kCursorMs;
  if (next < 0) return -1;
  return next <= now ? 0 : int(next - now + 0.999);
}

void WebDisplay::Blink() {
  if (child_ && childGraphics_) return;
  double now = emscripten_get_now();
  if (now >= lastBlink_ + kBlinkMs) {
    // Counted from now, not from the due time, so steps missed in a long pause are not made up in
    // a burst.
    lastBlink_ = now;
    if (HasBlinkingCells()) {
      blinkOff_ = !blinkOff_;
      for (int i = 1; i < rows_ * kScreenColumns * 2; i += 2)
        if (canvas_[i] & 0x80) DrawCell((i / 2) / kScreenColumns, (i / 2) % kScreenColumns);
    }
  }
  if (now >= lastCursor_ + kCursorMs) {
    lastCursor_ = now;
    // The phase turns even while the cursor is hidden; only the drawing depends on its being
    // visible.
    cursorPhaseOff_ = !cursorPhaseOff_;
    if (cursorVisible_ && !child_ && cursorRow_ < rows_) {
      cursorOn_ = !cursorPhaseOff_;
      DrawCell(cursorRow_, cursorColumn_);
    }
  }
  Flush();
}

void WebDisplay::Flush() {
  if (shownGraphics_) return;
  if (forceBlit_) {
    dirtyFrom_ = 0;
    dirtyTo_ = rows_;
    forceBlit_ = false;
  }
  if (dirtyTo_ <= dirtyFrom_) return;
  int h = CellHeight();
  WebBlit(Pixels, kWidth, rows_ * h, dirtyFrom_ * h, dirtyTo_ * h);
  // The empty span: with the start at the maximum and the end at 0, the next MarkDirty sets both.
  dirtyFrom_ = kMaxScreenRows;
  dirtyTo_ = 0;
}

}  // namespace platform::web
