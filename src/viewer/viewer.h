// What the viewer's commands share: its state and position, the text
// window, the title and status bars, the screen handed over to a child.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/shortstring.h"

namespace viewer {

struct ViewerState {
  uint16_t TopLine;
  uint8_t HorizontalOffset;
  uint16_t LineCount;
  platform::String80 MarginText;
  uint8_t SelectedSection;
  uint8_t SectionNameWidth;
  uint8_t RestoreAttr;  // the attribute PrepareChildScreen gives back
};
extern platform::ImageVar<ViewerState> Viewer;

// The screen as DOS (or a child program) expects it: blink on, the cursor
// shown, the attribute found at start-up, cleared.
void PrepareChildScreen();

// Text window.
void DrawTextLine(uint16_t line, uint8_t row);
void RedrawTextWindow();
void ScrollTextWindow(bool insert);
void LineDown();
void LineUp();
void PageDown();
void PageUp();
void GoTop();
void GoEnd();
// The window from that line, as far down as End goes, the bars drawn again.
void ShowFromLine(int line);
void ScrollRightOne();
void ScrollLeftOne();
void ScrollRightStep();
void ScrollLeftStep();

// The bars: the title row and the status row with the position.
platform::String80 TitleRowText();
platform::String80 StatusRowText();
// The key a click on a key hint of the bars stands for: the hint under the
// cell (column, row) of the screen of the given height; false off the hints.
// Extended: the key is an extended key's scan code (an arrow, PgUp, ...).
bool BarHintAt(int column, int row, int screenRows, uint8_t& key, bool& extended);
void ShowStatusLine();
// A new height the user gave the screen: the screen set up again at it, the
// same top line, the bars and the text window drawn.  False when there was
// none.
bool TakeScreenChange();
void ShowPosition();
void ClearStatusRow();
platform::String255 IntToText(uint16_t value, uint8_t width);

}  // namespace viewer
