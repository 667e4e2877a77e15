// The reader's modules brought up on a recording test display, with a small
// document, for driving commands with scripted keys.
#pragma once

#include <string>
#include <vector>

#include "test_issue.h"
#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "output/output.h"
#include "platform/bios.h"
#include "platform/display.h"
#include "platform/process.h"
#include "search/search.h"
#include "reader/reader.h"
#include "viewer/viewer.h"

namespace harness {

// Keeps the bottom row of every frame the headless display shows and of the
// screen at every look for a key; the display types the script.
struct Recorder {
  void Record(const platform::VideoView& v) {
    std::string row;
    for (int c = 0; c < 80; ++c) row += char(v.Cells[(v.Rows - 1) * 160 + c * 2]);
    if (Frames.empty() || Frames.back() != row) Frames.push_back(row);
  }

  std::vector<std::string> Frames;
};

inline Recorder*& Rec() {
  static Recorder* r = nullptr;
  return r;
}

inline int Bells() { return platform::HeadlessBells(); }

inline void Start(const fixture::Doc& d, int rows = 25) {
  fixture::Load(d);
  static char name[] = "reader";
  static char* argv[] = {name, nullptr};
  platform::StartProgram(1, argv);
  platform::StartHeadlessVideo(platform::Adapter::Vga, rows);
  static Recorder recorder;
  recorder = Recorder{};
  Rec() = &recorder;
  platform::ObserveHeadless([](const platform::VideoView& v) { Rec()->Record(v); });
  reader::InitModules();
  document::MakeImageCurrent();
  console::SetupScreen();
  console::ApplyColourScheme(0);
  console::SetPromptAttr();
  console::Video->CurrentAttr = console::Scheme->NormalAttr;
  console::HideCursor();
  reader::PadSectionNames();
  viewer::ViewerState& v = *viewer::Viewer;
  v.TopLine = 1;
  v.HorizontalOffset = 0;
  v.LineCount = document::Header().LineCount();
  v.MarginText.Clear();
  v.MarginText.AppendRepeated(' ', document::Header().LeftMargin);
  search::Search->FoundAttr = 0x30;
  viewer::RedrawTextWindow();
  viewer::ShowStatusLine();
}

// Plain characters; "\r" is Enter and "\x1B" Esc.
inline void Keys(const std::string& text) {
  for (unsigned char c : text) {
    uint8_t scan = c == 13 ? 0x1C : c == 27 ? 0x01 : 0;
    platform::ScriptKey k{c, scan, false};
    platform::QueueKeys(&k, 1);
  }
}
// A key pressed while the program is busy.
inline void BusyKey(uint8_t ch, uint8_t scan = 0) {
  platform::ScriptKey k{ch, scan, true};
  platform::QueueKeys(&k, 1);
}
inline void ExtendedKey(uint8_t scan) {
  platform::ScriptKey k{0, scan, false};
  platform::QueueKeys(&k, 1);
}

// Runs a command; true when it ended by itself, false when it was still
// waiting for a key when the script ran out.
template <class F>
bool Drive(F f) {
  try {
    f();
  } catch (const platform::ScriptEnded&) {
    return false;
  }
  return true;
}

inline int Rows() { return console::Video->ScreenRows; }

inline std::string RowText(int row, int column = 1, int count = 80) {
  std::string s;
  const uint8_t* cells = platform::CurrentView().Cells;
  for (int c = column; c < column + count; ++c) s += char(cells[(row - 1) * 160 + (c - 1) * 2]);
  return s;
}
inline uint8_t AttrAt(int column, int row) {
  return platform::CurrentView().Cells[(row - 1) * 160 + (column - 1) * 2 + 1];
}
inline std::pair<int, int> Cursor() {
  platform::VideoView v = platform::CurrentView();
  return {v.CursorColumn + 1, v.CursorRow + 1};
}
inline bool CursorShown() { return platform::CurrentView().CursorVisible; }

// Whether some frame showed text at column on the bottom row.
inline bool Shown(const std::string& text, int column) {
  for (const std::string& f : Rec()->Frames)
    if (f.compare(size_t(column - 1), text.size(), text) == 0) return true;
  return false;
}

inline bool StatusLineShown() { return RowText(Rows()).compare(0, 4, " L: ") == 0; }

}  // namespace harness
