// A child's text console on the canvas: what it writes goes over what the
// reader showed, as on the PC's screen; a line it reads is typed there.
#include <emscripten.h>

#include <algorithm>

#include <cstring>

#include "platform/bios.h"
#include "platform/web/keys.h"
#include "platform/web/page.h"
#include "platform/web/web.h"

// A child asks for a line (linedemo's count): the phone's keyboard as for
// the reader's own questions.
EM_JS(void, WebChildReads, (int reading), {
  Module.readerChildReads = reading;
  Module.readerAsks(reading != 0);
});

namespace platform::web {

void WebDisplay::Suspend() {
  if (ended_ || child_) return;
  // Brings the canvas up to date for the child to write over. It must come before child_ is set,
  // as Present does nothing after that.
  Present(CurrentView());
  child_ = true;
  childColumn_ = childRow_ = 0;
  childGraphics_ = false;
}

void WebDisplay::Resume() {
  if (ended_ || !child_) return;
  child_ = false;
  childGraphics_ = false;
  // The child's words stay until the program draws a screen of its own.
  shown_.ChildWrote();
}

void WebDisplay::ModeSet(uint8_t mode) {
  // For mode 13h nothing is drawn until ShowFrame; the flag alone stops the blinking, which would
  // draw text into the frame's pixels.
  childGraphics_ = mode == 0x13;
  if (!childGraphics_) {
    ClearText();
  }
}

// An event can end a wait early, so the remainder is waited for again until the deadline. Zero
// milliseconds does not wait at all.
void WebDisplay::Sleep(unsigned ms) {
  double deadline = emscripten_get_now() + ms;
  for (double now = emscripten_get_now(); now < deadline; now = emscripten_get_now())
    WaitForEvent(int(deadline - now + 0.999));
}

void WebDisplay::ClearText() {
  for (int i = 0; i < kScreenBytes; i += 2) {
    canvas_[i] = ' ';
    canvas_[i + 1] = 0x07;
  }
  childColumn_ = childRow_ = 0;
  RedrawAll();
  Flush();
}

// Places count from 1, so (1, 1) is the top left cell; those off the screen go to the nearest
// edge, column 81 to the last one.
void WebDisplay::TextCursor(int column, int row) {
  childColumn_ = std::clamp(column - 1, 0, kScreenColumns - 1);
  childRow_ = std::clamp(row - 1, 0, rows_ - 1);
}

void WebDisplay::TextOut(std::string_view text) {
  for (char c : text) ChildPut(uint8_t(c));
  Flush();
}

// Keeps at most size - 1 characters and drops the rest, leaving room for the closing zero: a
// buffer of 10 holds 9. size must be at least 1. Enter ends the line and is not stored.
bool WebDisplay::ReadLine(char* buffer, int size) {
  int n = 0;
  for (;;) {
    char key[32], code[32];
    int mods = TakeKeyEvent(key, code, sizeof key);
    // No key is queued: what was echoed is shown before the wait, and the page is told for just
    // that long that a line is wanted.
    if (mods < 0) {
      Flush();
      WebChildReads(1);
      WaitForEvent(-1);
      WebChildReads(0);
      continue;
    }
    PcKey k = KeyOfEvent(key, code, mods);
    if (k.None || k.CtrlBreak) continue;
    if (k.Ch == 0x0D) break;
    if (k.Ch == 0x08) {
      // Backspace in ChildPut only moves left, so a blank wipes the character and a second
      // backspace returns to its cell.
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

void WebDisplay::ChildPut(uint8_t ch) {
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
  // The wrap comes as soon as the last column is filled, so a full row followed by a newline
  // leaves an empty row below it.
  if (++childColumn_ >= kScreenColumns) {
    childColumn_ = 0;
    ChildLineFeed();
  }
}

// Only a feed from the last row scrolls. With 25 rows, rows 1 to 24 move up by one and row 24 is
// blanked; the regions overlap, hence memmove. Every row has changed then, so all are redrawn.
void WebDisplay::ChildLineFeed() {
  if (++childRow_ < rows_) return;
  childRow_ = rows_ - 1;
  std::memmove(canvas_, canvas_ + kScreenColumns * 2, size_t(rows_ - 1) * kScreenColumns * 2);
  for (int c = 0; c < kScreenColumns; ++c) {
    canvas_[((rows_ - 1) * kScreenColumns + c) * 2] = ' ';
    canvas_[((rows_ - 1) * kScreenColumns + c) * 2 + 1] = 0x07;
  }
  RedrawAll();
}

}  // namespace platform::web
