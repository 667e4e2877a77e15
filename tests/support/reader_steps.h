// The reader's writing and printing questions answered in a TmuxSession, as
// a user does it.  Each question is waited for on the bottom row; a question
// that does not come fails the test with the screen, and the helper returns
// false so that the caller can stop there (ASSERT_TRUE).
#pragma once

#include <string>

#include "tmux.h"

namespace testsupport {

// The terminal's last row as text.
inline std::string BottomRow(TmuxSession& t) {
  auto lines = t.Lines();
  return lines.empty() ? "" : lines.back();
}

inline bool WaitBottom(TmuxSession& t, const std::string& text, int timeoutMs = 5000) {
  return t.WaitUntil([&] { return BottomRow(t).find(text) != std::string::npos; },
                     "\"" + text + "\" on the bottom row", timeoutMs);
}

// T for the whole issue into the file name, typed over the name offered.
inline bool WriteWhole(TmuxSession& t, const std::string& name) {
  t.Type("t");
  if (!WaitBottom(t, "<W>hole manuscript")) return false;
  t.Type("w");
  if (!WaitBottom(t, "Filename to send to:")) return false;
  t.Type(name);
  t.SendKeys("Enter");
  return true;
}

// The answers to P's questions for the whole issue.  The questions are
// checked with the answers a reader offers until a print changes them:
// Epson, 66 lines, no pause, no other line drawing.
struct PrintAnswers {
  std::string Kind = "Enter";  // the key at the printer question: Enter takes the one offered
  int PageLength = 0;          // typed over the length offered; 0: Enter takes it
  bool Pause = false;          // a pause after each page
};

// P for the whole issue with those answers; the print is then under way.
inline bool StartPrintWhole(TmuxSession& t, const PrintAnswers& a = {}) {
  t.Type("p");
  if (!WaitBottom(t, "<E>pson dot matrix compatible ? E")) return false;
  t.SendKeys(a.Kind);
  if (!WaitBottom(t, "<W>hole manuscript")) return false;
  t.Type("w");
  if (!WaitBottom(t, "Printing page length: 66")) return false;
  if (a.PageLength) t.Type(std::to_string(a.PageLength));
  t.SendKeys("Enter");
  if (!WaitBottom(t, "Pause after each page ? (Y/N) N")) return false;
  t.SendKeys(a.Pause ? "y" : "Enter");
  if (!WaitBottom(t, "Use alternative line drawing characters ? (Y/N) N")) return false;
  t.SendKeys("Enter");
  return true;
}

// Such a print to its end, the status line back; with a pause, N at the first
// page's end.  A print of the largest issue may take long.
inline bool PrintWhole(TmuxSession& t, const PrintAnswers& a = {}, int timeoutMs = 120000) {
  if (!StartPrintWhole(t, a)) return false;
  if (a.Pause) {
    if (!t.WaitFor("Continue with next page")) return false;
    t.SendKeys("n");
  }
  return t.WaitUntil([&] { return BottomRow(t).rfind(" L:", 0) == 0; }, "status line after the print",
                     timeoutMs);
}

}  // namespace testsupport
