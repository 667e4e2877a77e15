// Video adapter, screen geometry and attributes.
#pragma once

#include <cstdint>

#include "platform/memory.h"

namespace console {

struct VideoState {
  bool ColourScreen;     // screen memory at B800h (else B000h, monochrome)
  bool SnowCheck;        // CGA: screen accesses wait for the retrace
  uint8_t AdapterKind;   // kMonoAdapter, kCgaAdapter or kEgaVgaAdapter
  uint8_t ScreenRows;    // 25, 43 or 50
  uint8_t CurrentAttr;   // for cursor-based output, clearing, line insert/delete
  uint8_t StartAttr;     // found under the cursor at start, bit 7 cleared
  uint16_t ScreenSegment;
};
extern platform::ImageVar<VideoState> Video;
// AdapterKind, as blinking is switched on that adapter.
constexpr uint8_t kMonoAdapter = 1;    // monochrome: nothing to switch
constexpr uint8_t kCgaAdapter = 2;     // colour without EGA/VGA: the mode control port
constexpr uint8_t kEgaVgaAdapter = 3;  // EGA, MCGA, VGA: the video BIOS
// The bottom row, where the status row and the questions go.
inline uint8_t BottomRow() { return Video->ScreenRows; }

// Console output's start-up: places the console's variables and sets
// CurrentAttr to StartAttr.  Runs before InitVideo.
void InitConsoleOutput();
void InitVideo();

bool ColourScreen();
bool HasEgaVga();
uint8_t CurrentVideoMode();
void SetTextMode(uint8_t mode, bool font8x8);
uint8_t ReadScreenRows();
void SetupScreen();
// Takes a height the user changed to since (the terminal was resized) as the
// text mode, with SetupScreen; the caller redraws everything.  False when
// nothing changed.
bool ApplyScreenChange();
void DetectAdapterKind();
void DisableBlink(uint8_t adapterKind);
void EnableBlink(uint8_t adapterKind);
uint8_t MakeAttr(uint8_t fg, uint8_t bg);

// Screen memory of the current adapter (cell at column c, row r at
// (r - 1) * 160 + (c - 1) * 2).
uint8_t* ScreenCells();

// Waits for the display retrace before one screen-memory access (CGA only;
// callers test SnowCheck).
void WaitRetrace();

}  // namespace console
