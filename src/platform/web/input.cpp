// The page's events: key events as PC keys in the BIOS's buffer, the mouse
// as the terminal's, a place from the address; and the waits that give the
// page its turn.
#include <emscripten.h>

#include <charconv>
#include <string_view>

#include "platform/bios.h"
#include "platform/process.h"
#include "platform/web/keys.h"
#include "platform/web/page.h"
#include "platform/web/web.h"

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

// The tests wait for the reader to wait for a key again.
EM_JS(void, WebSetWaiting, (int waiting), {
  if (waiting == 2) {
    Module.readerKeyWaits = (Module.readerKeyWaits || 0) + 1;
    Module.readerSettled();
  }
  Module.readerWaiting = waiting != 0;
});

namespace platform::web {
namespace {

double LastYield = 0;

// A whole number that is all of text (the page's words for a place and a
// click are numbers it wrote itself).
bool WholeNumber(std::string_view text, int& n) {
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  return error == std::errc() && stop == text.data() + text.size();
}

}  // namespace

bool WaitForEvent(int timeoutMs) {
  LastYield = emscripten_get_now();
  return WebWait(timeoutMs) != 0;
}

void YieldToPage() {
  if (emscripten_get_now() - LastYield >= 16) WaitForEvent(0);
}

int TakeKeyEvent(char* key, char* code, int size) { return WebTakeKey(key, code, size); }

bool WebDisplay::WaitInput(int timeoutMs) {
  if (ended_) return false;
  bool keyWait = CurrentInputWait() == InputWait::Key;
  if (keyWait) OfferDownloads();
  double deadline = emscripten_get_now() + (timeoutMs < 0 ? 0 : timeoutMs);
  bool noted = false;
  for (;;) {
    if (TakeKeys()) return true;
    double now = emscripten_get_now();
    if (timeoutMs >= 0 && now >= deadline) {
      // A poll gives the page its turn now and then, so that it paints
      // and takes keys while the program is busy.
      if (timeoutMs == 0) {
        YieldToPage();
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
    WaitForEvent(wait);
    if (noted) WebSetWaiting(0);
    Blink();
  }
}

bool WebDisplay::TakeKeys() {
  bool any = false;
  char key[32], code[32];
  for (int mods; (mods = WebTakeKey(key, code, sizeof key)) >= 0;) {
    // The mouse as the terminal's: a wheel step, a click on a cell.
    std::string_view name(key);
    // A place from the address: "s=N" for a section, "l=N" for a line.
    if (name == "Place") {
      std::string_view place(code);
      int n = 0;
      if (place.size() < 2 || place[1] != '=' || !WholeNumber(place.substr(2), n) || n < 0) continue;
      if (code[0] == 's') AskPlace(n, 0);
      else if (code[0] == 'l') AskPlace(0, n);
      else continue;
      any = true;
      continue;
    }
    if (name == "WheelUp" || name == "WheelDown" || name == "Click") {
      if (Setting("READER_MOUSE") == "0") continue;
      if (name == "Click") {
        std::string_view cell(code);
        size_t comma = cell.find(',');
        int column = 0, row = 0;
        if (comma == std::string_view::npos || !WholeNumber(cell.substr(0, comma), column) ||
            !WholeNumber(cell.substr(comma + 1), row))
          continue;
        MouseClick(column, row);
      } else {
        MouseWheel(name == "WheelUp");
      }
      any = true;
      continue;
    }
    PcKey k = KeyOfEvent(key, code, mods);
    if (k.None) continue;
    if (k.CtrlBreak)
      SignalCtrlBreak();
    else
      PushKey(k.Ch, k.Scan);
    any = true;
  }
  return any;
}

}  // namespace platform::web
