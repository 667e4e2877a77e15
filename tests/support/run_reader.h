// Runs the reader in-process on the headless display with a key script, and
// reads the screen back.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/display.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "test_issue.h"
#include "reader/reader.h"
#include "viewer/viewer.h"

namespace viewertest {

using platform::ScriptKey;

constexpr uint8_t kUp = 0x48, kDown = 0x50, kPgUp = 0x49, kPgDn = 0x51, kHome = 0x47,
                  kEnd = 0x4F, kLeft = 0x4B, kRight = 0x4D, kF10 = 0x44, kAltC = 0x2E;

inline ScriptKey Ext(uint8_t scan) { return {0, scan}; }
inline ScriptKey Key(uint8_t ch) { return {ch, 0}; }
inline const ScriptKey kEnter{13, 0x1C}, kEsc{27, 0x01};
inline ScriptKey Click(int column, int row) { return {0, 0, false, uint8_t(column), uint8_t(row)}; }
inline ScriptKey Resize(int rows) { return {0, 0, false, 0, 0, uint8_t(rows)}; }

struct Outcome {
  bool Ended = false;  // the program ended (else the script ran out)
  int Code = -1;
};

class ReaderRun {
 public:
  explicit ReaderRun(const TestIssue& issue, int rows = 25,
                     platform::Adapter adapter = platform::Adapter::Vga,
                     std::vector<std::string> args = {})
      : args_(std::move(args)) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program_.c_str()));
    for (auto& a : args_) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    platform::StartProgram(int(argv.size() - 1), argv.data());
    // A run that stopped at the end of its script left its exit handler.
    platform::SetExitHandler(nullptr);
    platform::InitMemoryImage();
    issue.Install();
    platform::StartHeadlessVideo(adapter, rows);
    platform::SetEndsThrow(true);
  }

  ReaderRun& Keys(std::initializer_list<ScriptKey> keys) {
    platform::QueueKeys(keys.begin(), int(keys.size()));
    return *this;
  }
  ReaderRun& Repeat(ScriptKey key, int times) {
    for (int i = 0; i < times; ++i) platform::QueueKeys(&key, 1);
    return *this;
  }
  ReaderRun& Text(const char* text) {
    platform::QueueText(text);
    return *this;
  }

  // Runs the reader from its start (once per run).
  Outcome Run() { return Catching(reader::RunReader); }
  // Goes on with the key loop after the script ran out and more was queued.
  Outcome Continue() { return Catching(reader::KeyLoop); }

 private:
  template <class F>
  static Outcome Catching(F f) {
    Outcome out;
    try {
      f();
    } catch (const platform::ProgramEnded& e) {
      out.Ended = true;
      out.Code = e.Code;
    } catch (const platform::ScriptEnded&) {
    }
    return out;
  }

  std::string program_ = "reader";
  std::vector<std::string> args_;
};

// Screen cells, 1-based.
inline uint8_t Char(int column, int row) {
  return platform::CurrentView().Cells[(row - 1) * 160 + (column - 1) * 2];
}
inline uint8_t Attr(int column, int row) {
  return platform::CurrentView().Cells[(row - 1) * 160 + (column - 1) * 2 + 1];
}
// Characters of columns from..to of a row.
inline std::string Row(int row, int from = 1, int to = 80) {
  std::string s;
  for (int c = from; c <= to; ++c) s += char(Char(c, row));
  return s;
}
inline std::string Blanks(int n) { return std::string(size_t(n), ' '); }
// True when every cell of the range has the attribute.
inline bool AttrsAre(int row, int from, int to, uint8_t attr) {
  for (int c = from; c <= to; ++c)
    if (Attr(c, row) != attr) return false;
  return true;
}

}  // namespace viewertest
