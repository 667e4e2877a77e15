// The calls the page and its tests make into the module: the screen, its
// text for screen readers, whether a question is asked, and the canvas's
// pixels.
#include <emscripten.h>

#include <string>

#include "platform/bios.h"
#include "platform/cp437.h"
#include "platform/web/page.h"

// For the page and its tests: the screen memory, 160 bytes a row.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* WebScreen() {
  return platform::ScreenMemory(platform::kColourTextSegment);
}
extern "C" EMSCRIPTEN_KEEPALIVE int WebScreenRows() { return platform::CurrentView().Rows; }

namespace {

// A question is being asked: the cursor is shown only while one is.
bool Asking(const platform::VideoView& view) { return view.CursorVisible && view.CursorRow < view.Rows; }

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE int WebAsking() {
  platform::VideoView view = platform::CurrentView();
  return view.TextMode && Asking(view);
}

// For screen readers: the screen's rows as text, one a line, the frames,
// shades and blocks left out and blanks run together; while a question is
// asked (the cursor shown), its row alone.
extern "C" EMSCRIPTEN_KEEPALIVE const char* WebScreenText() {
  static std::string text;
  text.clear();
  platform::VideoView view = platform::CurrentView();
  bool question = Asking(view);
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
extern "C" EMSCRIPTEN_KEEPALIVE int WebCanvasMismatches() {
  return platform::web::Web ? platform::web::Web->CanvasMismatches() : -1;
}
extern "C" EMSCRIPTEN_KEEPALIVE const uint32_t* WebPixels() { return platform::web::Pixels; }
