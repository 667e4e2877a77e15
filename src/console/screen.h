// Screen writing and boxes: direct writes into screen memory at explicit
// places, without moving the cursor (except WriteAtCursor).
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

namespace console {

using platform::TextRef;

// The attribute here is one packed byte, while PaintArea, FillArea and the boxes take the two
// colours apart; MakeAttr joins them, so foreground 15 on background 1 is 0x1F.
void FastWrite(uint8_t column, uint8_t row, uint8_t attr, TextRef text);
void WriteCharsOnly(uint8_t column, uint8_t row, TextRef text);
void PaintAttr(uint8_t column, uint8_t row, uint8_t attr, uint8_t count);

// Character first, then count. RepeatChar takes the same two in the opposite order, and as both
// are uint8_t a swapped call still compiles.
platform::String255 CharString(uint8_t ch, uint8_t count);
// The count can be as high as 255 but the result holds at most 80 characters.
platform::String80 RepeatChar(uint8_t count, uint8_t ch);

void PaintArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg);
void FillArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
              uint8_t ch);
void ClearArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg);
void DrawFrame(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
               uint8_t style);
void FramedBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
               uint8_t style);

void WriteColoured(uint8_t column, uint8_t row, uint8_t fg, uint8_t bg, TextRef text);
void MessageCentred(uint8_t x1, uint8_t x2, uint8_t row, uint8_t fg, uint8_t bg,
                    TextRef text);
void WriteCentred(uint8_t x1, uint8_t x2, uint8_t row, uint8_t attr, TextRef text);
void WriteAtCursor(TextRef text);

}  // namespace console
