// The browser display: screen memory drawn on the page's canvas with the
// VGA's own fonts and colours, keys taken from the page's key events (the
// parts in page.h).  Here it is made, rings and ends.
#include <emscripten.h>

#include <memory>

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/process.h"
#include "platform/web/page.h"
#include "platform/web/web.h"

// The reader in a page takes its issue from the page (issue.js).
extern "C" const uint8_t BuiltinIssueImage[1] = {0};
extern "C" const uint8_t BuiltinIssueImageEnd[1] = {0};

EM_JS(void, WebBeep, (), { Module.readerBeep(); });

EM_JS(void, WebPlace, (int topLine, int section, int jump), { Module.readerPlace(topLine, section, jump != 0); });

EM_JS(void, WebEnded, (), { Module.readerEnded(); });

namespace platform::web {

WebDisplay* Web = nullptr;

void WebDisplay::Shutdown() {
  if (ended_) return;
  if (!child_) Present(CurrentView());
  ended_ = true;
  WebEnded();
}

void WebDisplay::Bell() { WebBeep(); }

std::unique_ptr<Display> MakePageDisplay(VgaHost*& vga) {
  auto display = std::make_unique<WebDisplay>();
  Web = display.get();
  vga = Web;
  // The page is told the reader's place in the text.
  SetPlaceWatcher([](int topLine, int section, bool jump) { WebPlace(topLine, section, jump); });
  return display;
}

}  // namespace platform::web
