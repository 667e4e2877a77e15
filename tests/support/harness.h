// The reader's modules brought up on a recording test display, with a small
// document, for driving commands with scripted keys.
#pragma once

#include <deque>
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

// Keeps the bottom row of every frame shown and at every look for a key, and types its script one key
// at a time: at key waits, and at polls for keys marked WhilePolled.
class Recorder : public platform::Display {
 public:
  void Present(const platform::VideoView& v) override { Record(v); }
  void Record(const platform::VideoView& v) {
    std::string row;
    for (int c = 0; c < 80; ++c) row += char(v.Cells[(v.Rows - 1) * 160 + c * 2]);
    if (Frames.empty() || Frames.back() != row) Frames.push_back(row);
  }
  // Every key wait and poll notes the bottom row too, as a user would see
  // it while the program is busy.
  bool WaitInput(int) override {
    Record(platform::CurrentView());
    bool keyWait = platform::CurrentInputWait() == platform::InputWait::Key;
    if (Script.empty()) {
      if (keyWait && platform::KeyBufferEmpty()) throw platform::ScriptEnded{};
      return false;
    }
    if (!keyWait && !Script.front().WhilePolled) return false;
    platform::ScriptKey k = Script.front();
    Script.pop_front();
    platform::PushKey(k.Ch, k.Scan);
    return true;
  }
  int TerminalRows() override { return 0; }
  void Suspend() override {}
  void Resume() override {}
  void Shutdown() override {}
  void Bell() override { ++Bells; }

  std::deque<platform::ScriptKey> Script;
  std::vector<std::string> Frames;
  int Bells = 0;
};

inline Recorder*& Rec() {
  static Recorder* r = nullptr;
  return r;
}

inline void Start(const fixture::Doc& d, int rows = 25) {
  fixture::Load(d);
  static char name[] = "reader";
  static char* argv[] = {name, nullptr};
  platform::StartProgram(1, argv);
  platform::StartHeadlessVideo(platform::Adapter::Vga, rows);
  auto recorder = std::make_unique<Recorder>();
  Rec() = recorder.get();
  platform::InstallDisplay(std::move(recorder));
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
    Rec()->Script.push_back(platform::ScriptKey{c, scan, false});
  }
}
// A key pressed while the program is busy.
inline void BusyKey(uint8_t ch, uint8_t scan = 0) {
  Rec()->Script.push_back(platform::ScriptKey{ch, scan, true});
}
inline void ExtendedKey(uint8_t scan) { Rec()->Script.push_back(platform::ScriptKey{0, scan, false}); }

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
