// Where the VGA stand-in shows its frame and its text console.  Without a
// host it uses the terminal (vga.cpp); a display back end that is not a
// terminal installs its own.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

class VgaHost {
 public:
  virtual ~VgaHost() = default;
  virtual void ModeSet(uint8_t mode) = 0;             // 13h or 3, frame cleared
  virtual void ShowFrame(const uint8_t* frame) = 0;    // mode 13h
  virtual void Sleep(unsigned ms) = 0;
  virtual void ClearText() = 0;
  virtual void TextCursor(int column, int row) = 0;   // 1-based
  virtual void TextOut(std::string_view text) = 0;
  virtual bool ReadLine(char* buffer, int size) = 0;
};

void SetVgaHost(VgaHost* host);

}  // namespace platform
