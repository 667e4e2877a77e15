// Running programs from the reader in a real terminal: Ctrl+C inside the
// child, and the screens that must come back whole after a run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "issue_terminal.h"
#include "tmux.h"

namespace {

using testsupport::ShellQuote;
using testsupport::TmuxSession;

class RunInTerminal : public IssueInTerminal {
  std::string Title() const override { return "Run review"; }
};

TEST_F(RunInTerminal, CtrlCInTheChildEndsOnlyTheChild) {
  std::string img = Issue("Intro\n[X:linedemo]Demo\n");
  // The shell that waits for the reader gets the Ctrl+C too: it must live
  // on to report the exit code.
  TmuxSession t("trap : INT; " + Reader(), 80, 25, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("Demo"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
  t.SendKeys("C-c");
  // The child is gone (and waited for), the reader is not: it pauses as
  // after any run.
  ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer")) << t.Capture();
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitFor("Intro")) << t.Capture();
  t.WaitQuiet();
  t.Type("q");
  ASSERT_EQ(t.WaitExit(), 0) << t.Capture();
  std::string modes = t.TtyCommand("stty -a");
  ASSERT_NE(modes.find("icanon"), std::string::npos) << modes;
  for (const char* off : {"-icanon", "-echo ", "-isig", "-icrnl", "-opost", "-onlcr"})
    EXPECT_EQ(modes.find(off), std::string::npos) << off << "\n" << modes;
}

// After a child the terminal holds what the child left; the reader's next
// screen must replace all of it, cell by cell, where it is not the pause
// prompt drawn over the child's output.
TEST_F(RunInTerminal, TheErrorScreenShowsOnlyItsMessage) {
  std::string img = Issue("Intro\n[X:nosuchprog]Missing\n");
  TmuxSession t(Reader(), 80, 25, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("Missing"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("NOSUCHPROG not found.  Press any key.")) << t.Capture();
  t.WaitQuiet();
  auto lines = t.Lines();
  lines.resize(25);
  for (int row = 1; row <= 25; ++row) {
    std::string want = row == 10 ? "                     NOSUCHPROG not found.  Press any key." : "";
    EXPECT_EQ(Trimmed(lines[size_t(row - 1)]), want) << "row " << row << "\n" << t.Capture();
  }
}

TEST_F(RunInTerminal, WithoutThePauseTheViewerComesBackWhole) {
  std::string img = Issue("Intro\n[X -P:linedemo]Demo\nAfter\n");
  TmuxSession t(Reader(), 80, 25, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("After"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
  t.Type("abc");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("L:    3")) << t.Capture();
  t.WaitQuiet();
  auto lines = t.Lines();
  lines.resize(25);
  EXPECT_EQ(Trimmed(lines[1]), "Intro") << t.Capture();
  EXPECT_EQ(Trimmed(lines[2]), "Demo") << t.Capture();
  EXPECT_EQ(Trimmed(lines[3]), "After") << t.Capture();
  for (int row = 6; row <= 24; ++row)
    EXPECT_EQ(Trimmed(lines[size_t(row - 1)]), "") << "row " << row << "\n" << t.Capture();
}

}  // namespace
