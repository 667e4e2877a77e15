// The page's display, shared by the files that make it up: canvas.cpp draws
// screen memory (and a child's VGA frames) on the canvas, childconsole.cpp
// is a child's text console over it, input.cpp takes the page's events,
// display.cpp makes and ends it, exports.cpp answers the page's calls.
//
// The canvas is as many pixels as the adapter shows (640 x 400 for 25 or
// 50 rows, 640 x 344 for 43, 320 x 200 in mode 13h); the page scales it by a
// whole number so that it stays crisp.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/screendiff.h"
#include "platform/vgahost.h"

namespace platform::web {

constexpr int kWidth = 640;
constexpr int kMaxHeight = 400;

// The pixels behind the canvas (canvas.cpp), 0xAABBGGRR, kWidth a row.
extern uint32_t Pixels[kWidth * kMaxHeight];

// The next key event of the page (input.cpp): its modifier bits, -1 if none
// is waiting.
int TakeKeyEvent(char* key, char* code, int size);

class WebDisplay final : public Display, public VgaHost {
 public:
  // Display
  void Present(const VideoView& view) override;
  bool WaitInput(int timeoutMs) override;
  int TerminalRows() override { return 0; }
  void Suspend() override;
  void Resume() override;
  void Shutdown() override;
  void Bell() override;

  // The child's console (VgaHost): its text goes onto the canvas over what
  // the reader showed, as it would on the PC's screen.
  void ModeSet(uint8_t mode) override;
  void ShowFrame(const uint8_t* frame) override;
  void Sleep(unsigned ms) override;
  void ClearText() override;
  void TextCursor(int column, int row) override;
  void TextOut(std::string_view text) override;
  bool ReadLine(char* buffer, int size) override;

  // Tests: the cells whose pixels are not what screen memory shows drawn
  // afresh (the cursor's cell left out); -1 while the canvas is not the
  // program's text screen.
  int CanvasMismatches();

 private:
  // input.cpp
  bool TakeKeys();

  // canvas.cpp
  int CellHeight() const { return rows_ == 25 ? 16 : 8; }
  void DrawCell(int row, int column) { DrawCellInto(Pixels, canvas_, row, column); }
  void DrawCellInto(uint32_t* pixels, const uint8_t* cells, int row, int column);
  void MarkDirty(int row);
  void RedrawAll();
  void Draw(const VideoView& view);
  bool HasBlinkingCells() const;
  int NextBlinkMs(double now);  // to the next blink step, -1 if nothing blinks
  void Blink();
  void Flush();

  // childconsole.cpp
  void ChildPut(uint8_t ch);
  void ChildLineFeed();

  ShownScreen shown_;                  // the program's cells as last shown
  uint8_t canvas_[kScreenBytes] = {};  // the cells on the canvas (a child's text too)
  int rows_ = 25;
  bool blinkMode_ = true, mono_ = false;
  bool blinkOff_ = false, cursorPhaseOff_ = false;
  double lastBlink_ = 0, lastCursor_ = 0;
  bool cursorVisible_ = false, cursorOn_ = false;
  int cursorRow_ = 0, cursorColumn_ = 0;
  int cursorStart_ = 6, cursorEnd_ = 7;
  int dirtyFrom_ = kMaxScreenRows, dirtyTo_ = 0;
  bool forceBlit_ = false;
  bool shownGraphics_ = false;  // the canvas holds a 13h frame
  bool child_ = false, childGraphics_ = false;
  int childColumn_ = 0, childRow_ = 0;
  bool ended_ = false;
};

// The page's display once made (display.cpp), for the exported calls.
extern WebDisplay* Web;

}  // namespace platform::web
