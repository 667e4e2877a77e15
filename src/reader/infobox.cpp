// The info box: the info lines over the text until a key is pressed.
#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/image.h"
#include "reader/reader.h"
#include "viewer/viewer.h"

namespace reader {

void ShowInfoBox() {
  const document::DocumentHeader& h = document::Header();
  const bool colour = console::ColourScreen();
  const uint8_t fg = colour ? 15 : 7, bg = colour ? 1 : 0;
  console::OpenBox(8, 6, 72, 20, fg, bg, 1);
  console::Video->CurrentAttr = console::MakeAttr(fg, bg);
  const int count = h.InfoLineCount < document::kMaxInfoLines ? h.InfoLineCount : document::kMaxInfoLines;
  for (int k = 1; k <= count; ++k)
    console::MessageCentred(10, 70, uint8_t(7 + k), fg, bg, h.InfoLines[k - 1]);
  // Any key or click closes the box; a change of the screen's height waits
  // for the key loop.
  while (console::GetKey() == console::kScreenChangeKey && console::Keyboard->ExtendedKey) {
  }
  console::CloseBox();
  console::Video->CurrentAttr = console::Scheme->NormalAttr;
}

}  // namespace reader
