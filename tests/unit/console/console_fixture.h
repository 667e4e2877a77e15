// A console brought up on the headless display, as the reader does it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "platform/bios.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/process.h"

// The prompts redraw the status row through the bound hook; here that is
// only counted.
inline int StatusLineRedraws = 0;

namespace console {

inline void StartConsole(platform::Adapter adapter, int rows,
                         std::vector<std::string> args = {}) {
  platform::InitMemoryImage();
  platform::StartHeadlessVideo(adapter, rows);
  std::vector<std::string> all{"reader"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  platform::StartProgram(int(argv.size()), argv.data());
  InitConsoleOutput();
  InitVideo();
  InitRegions();
  InitKeyboard();
  BindStatusRowRedraw([] { ++StatusLineRedraws; });
  StatusLineRedraws = 0;
}

// A test's std::string as system text.
inline TextRef T(const std::string& s) { return TextRef(std::string_view(s)); }

// The text of a screen row from a column on (1-based).
inline std::string RowText(int row, int column = 1, int count = 80) {
  std::string s;
  const uint8_t* cells = platform::CurrentView().Cells;
  for (int c = column; c < column + count; ++c) s += char(cells[(row - 1) * 160 + (c - 1) * 2]);
  return s;
}

inline uint8_t CharAt(int column, int row) {
  return platform::CurrentView().Cells[(row - 1) * 160 + (column - 1) * 2];
}
inline uint8_t AttrAt(int column, int row) {
  return platform::CurrentView().Cells[(row - 1) * 160 + (column - 1) * 2 + 1];
}

// Zero-based cursor of the hardware, as 1-based screen coordinates.
inline std::pair<int, int> Cursor() {
  platform::VideoView v = platform::CurrentView();
  return {v.CursorColumn + 1, v.CursorRow + 1};
}

inline int EndCode(void (*f)()) {
  try {
    f();
  } catch (const platform::ProgramEnded& e) {
    return e.Code;
  }
  return -1;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { StartConsole(platform::Adapter::Vga, 25); }
};

}  // namespace console
