// Screen regions and cursor: saved areas under boxes, the cursor, and the
// console's text window.
#pragma once

#include <cstdint>

namespace console {

// Screen regions' start-up: places the box stack (no boxes open) and the
// text window (the whole screen).
void InitRegions();

void SaveArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t* buffer);
void RestoreArea(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, const uint8_t* buffer);
void ReadCell(uint8_t column, uint8_t row, uint8_t& ch, uint8_t& attr);
uint8_t ScreenChar(uint8_t column, uint8_t row);

void OpenBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t fg, uint8_t bg,
             uint8_t style);
void CloseBox();
uint8_t BoxDepth();

void MoveCursor(uint8_t column, uint8_t row);  // relative to the text window
uint8_t CursorColumn();
uint8_t CursorRow();
void GetCursorState(uint8_t& column, uint8_t& row, uint8_t& startLine, uint8_t& endLine);
void SetCursorPos(uint8_t column, uint8_t row);  // screen coordinates
void SetCursorShape(uint8_t startLine, uint8_t endLine);
void ShowCursor();
void HideCursor();

void SetTextWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// The text window in screen coordinates.
struct WindowRect {
  uint8_t X1, Y1, X2, Y2;
};
WindowRect TextWindow();
// The whole screen again (as many rows as the BIOS reports); SetTextMode
// calls this.
void ResetTextWindow();
void ClearScreen();
void InsertLine();
void DeleteLine();

}  // namespace console
