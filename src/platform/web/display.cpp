// The browser display: screen memory drawn on the page's canvas with the
// VGA's own fonts and colours, keys taken from the page's key events.
//
// The canvas is as many pixels as the adapter shows (640 x 400 for 25 or
// 50 rows, 640 x 344 for 43, 320 x 200 in mode 13h); the page scales it by a
// whole number so that it stays crisp.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/screendiff.h"
#include "platform/vga.h"
#include "platform/vgahost.h"
#include "platform/web/keys.h"
#include "platform/web/web.h"

// The reader in a page takes its issue from the page (issue.js).
extern "C" const uint8_t BuiltinIssueImage[1] = {0};
extern "C" const uint8_t BuiltinIssueImageEnd[1] = {0};

EM_ASYNC_JS(int, WebWait, (int ms), {
  return await new Promise(function(resolve) { Module.readerWake(resolve, ms); });
});

EM_JS(int, WebTakeKey, (char* key, char* code, int size), {
  var e = Module.readerKeys.shift();
  if (!e) return -1;
  stringToUTF8(e.key, key, size);
  stringToUTF8(e.code, code, size);
  return e.mods;
});

EM_JS(void, WebBlit, (const uint32_t* pixels, int width, int height, int top, int bottom), {
  Module.readerBlit(pixels, width, height, top, bottom);
});

// The tests wait for the reader to wait for a key again.
EM_JS(void, WebSetWaiting, (int waiting), {
  if (waiting == 2) {
    Module.readerKeyWaits = (Module.readerKeyWaits || 0) + 1;
    Module.readerSettled();
  }
  Module.readerWaiting = waiting != 0;
});

// A child asks for a line (linedemo's count): the phone's keyboard as for
// the reader's own questions.
EM_JS(void, WebChildReads, (int reading), {
  Module.readerChildReads = reading;
  Module.readerAsks(reading != 0);
});

EM_JS(void, WebBeep, (), { Module.readerBeep(); });

EM_JS(void, WebPlace, (int topLine, int section, int jump), { Module.readerPlace(topLine, section, jump != 0); });

EM_JS(void, WebEnded, (), { Module.readerEnded(); });

namespace platform {
namespace {

#include "font8x16.inc"  // const uint8_t kFont8x16[256 * 16], made at build time

constexpr int kWidth = 640;
constexpr int kMaxHeight = 400;

// The PC's sixteen text colours, as the canvas takes them (0xAABBGGRR).
constexpr uint32_t Colour(uint32_t rgb) { return 0xFF000000u | (rgb & 0xFF) << 16 | (rgb & 0xFF00) | rgb >> 16; }
constexpr uint32_t kPalette[16] = {
    Colour(0x000000), Colour(0x0000AA), Colour(0x00AA00), Colour(0x00AAAA), Colour(0xAA0000), Colour(0xAA00AA),
    Colour(0xAA5500), Colour(0xAAAAAA), Colour(0x555555), Colour(0x5555FF), Colour(0x55FF55), Colour(0x55FFFF),
    Colour(0xFF5555), Colour(0xFF55FF), Colour(0xFFFF55), Colour(0xFFFFFF)};

// Blink and cursor rates of the VGA: every 16 and 8 frames at 70 Hz.
constexpr double kBlinkMs = 16 * 1000.0 / 70;
constexpr double kCursorMs = 8 * 1000.0 / 70;

uint32_t Pixels[kWidth * kMaxHeight];

struct Look {
  uint32_t Fg, Bg;
  bool Underline;
};

// What an attribute looks like on this adapter; the blink phase hides
// blinking text.
Look LookOf(uint8_t attr, bool blinkMode, bool blinkOff, bool mono) {
  bool blinks = blinkMode && (attr & 0x80) != 0;
  if (mono) {
    // The monochrome display: normal, bright, underlined, reverse, hidden.
    uint32_t normal = kPalette[7], bright = kPalette[15], black = kPalette[0];
    uint8_t fgBits = attr & 0x07, bgBits = (attr >> 4) & 0x07;
    Look l{black, black, false};
    if (bgBits == 7 && fgBits == 0) {
      l.Fg = black;
      l.Bg = (!blinkMode && (attr & 0x80)) ? bright : normal;
    } else if (fgBits != 0) {
      l.Fg = (attr & 0x08) ? bright : normal;
      l.Underline = fgBits == 1;
    }
    if (blinks && blinkOff) l.Fg = l.Bg;
    return l;
  }
  uint8_t bg = blinkMode ? (attr >> 4) & 0x07 : attr >> 4;
  Look l{kPalette[attr & 0x0F], kPalette[bg], false};
  if (blinks && blinkOff) l.Fg = l.Bg;
  return l;
}

class WebDisplay final : public Display, public VgaHost {
 public:
  void Present(const VideoView& view) override {
    if (ended_ || child_) return;
    if (!view.TextMode) return;
    Draw(view);
    Flush();
  }

  bool WaitInput(int timeoutMs) override {
    if (ended_) return false;
    bool keyWait = CurrentInputWait() == InputWait::Key;
    if (keyWait) web::OfferDownloads();
    double deadline = emscripten_get_now() + (timeoutMs < 0 ? 0 : timeoutMs);
    bool noted = false;
    for (;;) {
      if (TakeKeys()) return true;
      double now = emscripten_get_now();
      if (timeoutMs >= 0 && now >= deadline) {
        // A poll gives the page its turn now and then, so that it paints
        // and takes keys while the program is busy.
        if (timeoutMs == 0) {
          web::YieldToPage();
          return TakeKeys();
        }
        return false;
      }
      int wait = timeoutMs < 0 ? -1 : int(deadline - now + 0.999);
      int blink = NextBlinkMs(now);
      if (blink >= 0 && (wait < 0 || blink < wait)) wait = blink;
      if (keyWait && KeyBufferEmpty()) {
        WebSetWaiting(noted ? 1 : 2);
        noted = true;
      }
      web::WaitForEvent(wait);
      if (noted) WebSetWaiting(0);
      Blink();
    }
  }

  int TerminalRows() override { return 0; }

  void Suspend() override {
    if (ended_ || child_) return;
    Present(CurrentView());
    child_ = true;
    childColumn_ = childRow_ = 0;
    childGraphics_ = false;
  }

  void Resume() override {
    if (ended_ || !child_) return;
    child_ = false;
    childGraphics_ = false;
    // The child's words stay until the program draws a screen of its own.
    shown_.ChildWrote();
  }

  void Shutdown() override {
    if (ended_) return;
    if (!child_) Present(CurrentView());
    ended_ = true;
    WebEnded();
  }

  void Bell() override { WebBeep(); }

  // The child's console (VgaHost): its text goes onto the canvas over what
  // the reader showed, as it would on the PC's screen.
  void ModeSet(uint8_t mode) override {
    childGraphics_ = mode == 0x13;
    if (!childGraphics_) {
      ClearText();
    }
  }

  void ShowFrame(const uint8_t* frame) override {
    childGraphics_ = true;
    const Rgb* pal = DefaultVgaPalette();
    uint32_t colour[256];
    for (int i = 0; i < 256; ++i)
      colour[i] = 0xFF000000u | uint32_t(pal[i].B * 255 / 63) << 16 | uint32_t(pal[i].G * 255 / 63) << 8 |
                  uint32_t(pal[i].R * 255 / 63);
    for (int i = 0; i < kVgaBytes; ++i) Pixels[i] = colour[frame[i]];
    WebBlit(Pixels, kVgaWidth, kVgaHeight, 0, kVgaHeight);
    shownGraphics_ = true;
  }

  void Sleep(unsigned ms) override {
    double deadline = emscripten_get_now() + ms;
    for (double now = emscripten_get_now(); now < deadline; now = emscripten_get_now())
      web::WaitForEvent(int(deadline - now + 0.999));
  }

  void ClearText() override {
    for (int i = 0; i < kScreenBytes; i += 2) {
      canvas_[i] = ' ';
      canvas_[i + 1] = 0x07;
    }
    childColumn_ = childRow_ = 0;
    RedrawAll();
    Flush();
  }

  void TextCursor(int column, int row) override {
    childColumn_ = column - 1;
    childRow_ = row - 1;
  }

  void TextOut(std::string_view text) override {
    for (char c : text) ChildPut(uint8_t(c));
    Flush();
  }

  bool ReadLine(char* buffer, int size) override {
    int n = 0;
    for (;;) {
      char key[32], code[32];
      int mods = WebTakeKey(key, code, sizeof key);
      if (mods < 0) {
        Flush();
        WebChildReads(1);
        web::WaitForEvent(-1);
        WebChildReads(0);
        continue;
      }
      PcKey k = web::KeyOfEvent(key, code, mods);
      if (k.None || k.CtrlBreak) continue;
      if (k.Ch == 0x0D) break;
      if (k.Ch == 0x08) {
        if (n > 0) {
          --n;
          ChildPut(0x08);
          ChildPut(' ');
          ChildPut(0x08);
        }
      } else if (k.Ch >= 0x20 && n < size - 1) {
        buffer[n++] = char(k.Ch);
        ChildPut(k.Ch);
      }
      Flush();
    }
    ChildPut('\n');
    Flush();
    buffer[n] = '\0';
    return true;
  }

  // Tests: the cells whose pixels are not what screen memory shows drawn
  // afresh (the cursor's cell left out); -1 while the canvas is not the
  // program's text screen.
  int CanvasMismatches() {
    if (child_ || shownGraphics_ || ended_) return -1;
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

 private:
  bool TakeKeys() {
    bool any = false;
    char key[32], code[32];
    for (int mods; (mods = WebTakeKey(key, code, sizeof key)) >= 0;) {
      // The mouse as the terminal's: a wheel step, a click on a cell.
      std::string_view name(key);
      // A place from the address: "s=N" for a section, "l=N" for a line.
      if (name == "Place") {
        int n = 0;
        if (std::sscanf(code + (code[0] ? 1 : 0), "=%d", &n) != 1 || n < 0) continue;
        if (code[0] == 's') AskPlace(n, 0);
        else if (code[0] == 'l') AskPlace(0, n);
        else continue;
        any = true;
        continue;
      }
      if (name == "WheelUp" || name == "WheelDown" || name == "Click") {
        if (Setting("READER_MOUSE") == "0") continue;
        if (name == "Click") {
          int column = 0, row = 0;
          if (std::sscanf(code, "%d,%d", &column, &row) != 2) continue;
          MouseClick(column, row);
        } else {
          MouseWheel(name == "WheelUp");
        }
        any = true;
        continue;
      }
      PcKey k = web::KeyOfEvent(key, code, mods);
      if (k.None) continue;
      if (k.CtrlBreak)
        SignalCtrlBreak();
      else
        PushKey(k.Ch, k.Scan);
      any = true;
    }
    return any;
  }

  int CellHeight() const { return rows_ == 25 ? 16 : 8; }

  void DrawCell(int row, int column) { DrawCellInto(Pixels, canvas_, row, column); }

  void DrawCellInto(uint32_t* pixels, const uint8_t* cells, int row, int column) {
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
    if (pixels == Pixels) MarkDirty(row);
  }

  void MarkDirty(int row) {
    if (row < dirtyFrom_) dirtyFrom_ = row;
    if (row >= dirtyTo_) dirtyTo_ = row + 1;
  }

  void RedrawAll() {
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < kScreenColumns; ++c) DrawCell(r, c);
    shownGraphics_ = false;
    forceBlit_ = true;
  }

  void Draw(const VideoView& view) {
    bool mono = CurrentAdapter() == Adapter::Mono;
    if (shownGraphics_) shown_.Forget();  // a child's frame is on the canvas
    ShownScreen::Update u = shown_.Compare(view, mono);
    rows_ = view.Rows;
    blinkMode_ = view.Blink;
    mono_ = mono;
    // The cursor's old cell is drawn again without it.
    bool cursorMoved = cursorOn_ && (view.CursorRow != cursorRow_ || view.CursorColumn != cursorColumn_ ||
                                     view.CursorStart != cursorStart_ || view.CursorEnd != cursorEnd_ ||
                                     !view.CursorVisible);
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
    if (wantOn && (!cursorOn_ || cursorMoved)) {
      cursorOn_ = true;
      DrawCell(cursorRow_, cursorColumn_);
    }
  }

  bool HasBlinkingCells() const {
    if (!blinkMode_) return false;
    for (int i = 1; i < rows_ * kScreenColumns * 2; i += 2)
      if (canvas_[i] & 0x80) return true;
    return false;
  }

  // Milliseconds to the next blink step, -1 if nothing blinks.
  int NextBlinkMs(double now) {
    if (child_ && childGraphics_) return -1;
    double next = -1;
    if (HasBlinkingCells()) next = lastBlink_ + kBlinkMs;
    if (cursorVisible_ && !child_ && (next < 0 || lastCursor_ + kCursorMs < next)) next = lastCursor_ + kCursorMs;
    if (next < 0) return -1;
    return next <= now ? 0 : int(next - now + 0.999);
  }

  void Blink() {
    if (child_ && childGraphics_) return;
    double now = emscripten_get_now();
    if (now >= lastBlink_ + kBlinkMs) {
      lastBlink_ = now;
      if (HasBlinkingCells()) {
        blinkOff_ = !blinkOff_;
        for (int i = 1; i < rows_ * kScreenColumns * 2; i += 2)
          if (canvas_[i] & 0x80) DrawCell((i / 2) / kScreenColumns, (i / 2) % kScreenColumns);
      }
    }
    if (now >= lastCursor_ + kCursorMs) {
      lastCursor_ = now;
      cursorPhaseOff_ = !cursorPhaseOff_;
      if (cursorVisible_ && !child_ && cursorRow_ < rows_) {
        cursorOn_ = !cursorPhaseOff_;
        DrawCell(cursorRow_, cursorColumn_);
      }
    }
    Flush();
  }

  void ChildPut(uint8_t ch) {
    if (ch == '\n') {
      childColumn_ = 0;
      ChildLineFeed();
      return;
    }
    if (ch == '\r') {
      childColumn_ = 0;
      return;
    }
    if (ch == 0x08) {
      if (childColumn_ > 0) --childColumn_;
      return;
    }
    if (childRow_ >= rows_) childRow_ = rows_ - 1;
    uint8_t* cell = canvas_ + (childRow_ * kScreenColumns + childColumn_) * 2;
    cell[0] = ch;
    cell[1] = 0x07;
    DrawCell(childRow_, childColumn_);
    if (++childColumn_ >= kScreenColumns) {
      childColumn_ = 0;
      ChildLineFeed();
    }
  }

  void ChildLineFeed() {
    if (++childRow_ < rows_) return;
    childRow_ = rows_ - 1;
    std::memmove(canvas_, canvas_ + kScreenColumns * 2, size_t(rows_ - 1) * kScreenColumns * 2);
    for (int c = 0; c < kScreenColumns; ++c) {
      canvas_[((rows_ - 1) * kScreenColumns + c) * 2] = ' ';
      canvas_[((rows_ - 1) * kScreenColumns + c) * 2 + 1] = 0x07;
    }
    RedrawAll();
  }

  void Flush() {
    if (shownGraphics_) return;
    if (forceBlit_) {
      dirtyFrom_ = 0;
      dirtyTo_ = rows_;
      forceBlit_ = false;
    }
    if (dirtyTo_ <= dirtyFrom_) return;
    int h = CellHeight();
    WebBlit(Pixels, kWidth, rows_ * h, dirtyFrom_ * h, dirtyTo_ * h);
    dirtyFrom_ = kMaxScreenRows;
    dirtyTo_ = 0;
  }

  ShownScreen shown_;                  // the program's cells as last shown
  uint8_t canvas_[kScreenBytes] = {};  // the cells on the canvas (a child's text too)
  int rows_ = 25;
  bool blinkMode_ = true, mono_ = false;
  bool blinkOff_ = false, cursorPhaseOff_ = false;
  double lastBlink_ = 0, lastCursor_ = 0;
  bool cursorVisible_ = false, cursorOn_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  int cursorStart_ = 6, cursorEnd_ = 7;
  int dirtyFrom_ = kMaxScreenRows, dirtyTo_ = 0;
  bool forceBlit_ = false;
  bool shownGraphics_ = false;  // the canvas holds a 13h frame
  bool child_ = false, childGraphics_ = false;
  int childColumn_ = 0, childRow_ = 0;
  bool ended_ = false;
};

WebDisplay* Web = nullptr;

double LastYield = 0;

}  // namespace

namespace web {

bool WaitForEvent(int timeoutMs) {
  LastYield = emscripten_get_now();
  return WebWait(timeoutMs) != 0;
}

void YieldToPage() {
  if (emscripten_get_now() - LastYield >= 16) WaitForEvent(0);
}

}  // namespace web

std::unique_ptr<Display> web::MakePageDisplay(VgaHost*& vga) {
  auto display = std::make_unique<WebDisplay>();
  Web = display.get();
  vga = Web;
  // The page is told the reader's place in the text.
  SetPlaceWatcher([](int topLine, int section, bool jump) { WebPlace(topLine, section, jump); });
  return display;
}

}  // namespace platform

// For the page and its tests: the screen memory, 160 bytes a row.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* WebScreen() { return platform::ScreenMemory(0xB800); }
extern "C" EMSCRIPTEN_KEEPALIVE int WebScreenRows() { return platform::CurrentView().Rows; }

// A question is being asked (the cursor is shown only while one is).
extern "C" EMSCRIPTEN_KEEPALIVE int WebAsking() {
  platform::VideoView view = platform::CurrentView();
  return view.TextMode && view.CursorVisible && view.CursorRow < view.Rows;
}

// For screen readers: the screen's rows as text, one a line, the frames,
// shades and blocks left out and blanks run together; while a question is
// asked (the cursor shown), its row alone.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebScreenText() {
  static std::string text;
  text.clear();
  platform::VideoView view = platform::CurrentView();
  bool question = view.CursorVisible && view.CursorRow < view.Rows;
  for (int r = 0; r < view.Rows; ++r) {
    if (question && r != view.CursorRow) continue;
    std::string row;
    bool blank = true;
    for (int c = 0; c < platform::kScreenColumns; ++c) {
      uint8_t ch = view.Cells[(r * platform::kScreenColumns + c) * 2];
      if (ch == 0 || ch == ' ' || ch == 0xFF || (ch >= 0xB0 && ch <= 0xDF)) {
        blank = true;
        continue;
      }
      if (blank && !row.empty()) row += ' ';
      blank = false;
      platform::AppendUtf8(row, platform::kCp437ToUnicode[ch]);
    }
    if (row.empty()) continue;
    if (!text.empty()) text += '\n';
    text += row;
  }
  return text.c_str();
}
// For the tests: what CanvasMismatches says, and the pixels behind the canvas.
extern "C" EMSCRIPTEN_KEEPALIVE int WebCanvasMismatches() { return platform::Web ? platform::Web->CanvasMismatches() : -1; }
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* WebPixels() { return platform::Pixels; }
