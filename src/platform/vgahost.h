// Where the VGA stand-in (vga.h) shows its frame and its text console: the
// back end's (backend.h), in a terminal or on a page.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

class VgaHost {
 public:
  virtual ~VgaHost() = default;
  virtual void ModeSet(uint8_t mode) = 0;             // 13h or 3, frame cleared
  virtual void ShowFrame(const uint8_t* frame) = 0;    // mode 13h
  // Whether frames are seen at all (standard output that is no terminal
  // shows none): the last frame of a pass is held before a mode switch
  // clears it only where it is seen.
  virtual bool ShowsFrames() const { return true; }
  virtual void Sleep(unsigned ms) = 0;
  virtual void ClearText() = 0;
  virtual void TextCursor(int column, int row) = 0;   // 1-based
  virtual void TextOut(std::string_view text) = 0;
  virtual bool ReadLine(char* buffer, int size) = 0;
};

// A host without a screen: shows nothing, reads no line (backend.cpp).
VgaHost& NullVgaHost();

}  // namespace platform
