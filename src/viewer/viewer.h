// The viewer: its position, the text window, the bars and the key loop.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/shortstring.h"

namespace reader {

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

// Start-up and shutdown.
// Everything after the display is up: the modules in their order, the swap
// hooks, the viewer, and the end with exit code 0.  Never returns.
[[noreturn]] void RunReader();
// The modules' start-up in the entry sequence's order, with the swap hooks.
void InitModules();
void InitViewer();
void RunViewer();
void StartViewer();
void PadSectionNames();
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
void ScrollRightOne();
void ScrollLeftOne();
void ScrollRightStep();
void ScrollLeftStep();

// Key loop and bars.
void KeyLoop();
void ShowStatusLine();
void ShowPosition();
void ClearStatusRow();
platform::String255 IntToText(uint16_t value, uint8_t width);

// Section menu and info box.
void SectionMenu();
platform::String80 MenuBarText(uint8_t side);
void ShowInfoBox();

}  // namespace reader
