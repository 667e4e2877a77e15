// The X key in a real terminal: linedemo run from the reader, a missing
// program, the selection prompt, and the swap file of a run without EMS.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "issue_terminal.h"
#include "tmux.h"

namespace {

using testsupport::ShellQuote;
using testsupport::TmuxSession;

class LauncherTerminal : public IssueInTerminal {
  std::string Title() const override { return "Launcher test"; }
};

TEST_F(LauncherTerminal, OneMarkerRunsLinedemoAndThePauseReturnsToTheViewer) {
  std::string img = Issue("Intro\n[X:linedemo]Run the line drawing demo\nAfter\n");
  TmuxSession t(Reader(), 80, 25, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("Run the line drawing demo"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
  t.Type("20");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("SAVING: FAST was", 15000)) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer")) << t.Capture();
  // The prompt on row 24, over the child's last screen.
  EXPECT_NE(Line(t, 24).find("Press any key to return to text viewer"), std::string::npos);
  EXPECT_NE(t.Capture().find("Times for 20 lines:"), std::string::npos);
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitFor("Launcher test"));
  t.WaitQuiet();
  EXPECT_EQ(t.Capture().find("SAVING"), std::string::npos) << t.Capture();
  EXPECT_EQ(Line(t, 3).rfind("Run the line drawing demo", 0), 0u) << t.Capture();
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

// At a fitted height the pause is one row above the bottom and the height
// stays; the child has the mouse to itself and the reader gets it back.
TEST_F(LauncherTerminal, AFittedHeightAndTheMouseAroundAProgram) {
  std::string img = Issue("Intro\n[X:linedemo]Run the line drawing demo\nAfter\n");
  TmuxSession t(Reader(), 80, 30, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("Run the line drawing demo"));
  auto flag = [&] { return t.Tmux("display-message -p -t 0 '#{mouse_standard_flag}'").substr(0, 1); };
  EXPECT_EQ(flag(), "1");
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
  EXPECT_EQ(flag(), "0");
  t.Type("none");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer")) << t.Capture();
  EXPECT_NE(Line(t, 29).find("Press any key to return to text viewer"), std::string::npos) << t.Capture();
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitFor("<Q>uit"));
  t.WaitQuiet();
  EXPECT_NE(Line(t, 30).find("<Q>uit"), std::string::npos) << t.Capture();
  EXPECT_EQ(flag(), "1");
  t.Type("\x1b[<0;76;30M");  // a click on <Q>uit
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(LauncherTerminal, AMissingProgramShowsItsErrorScreen) {
  std::string img = Issue("[X:nosuchprog -a]Missing one\n");
  TmuxSession t(Reader(), 80, 25, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("Missing one"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("NOSUCHPROG not found.  Press any key.")) << t.Capture();
  EXPECT_NE(Line(t, 10).find("NOSUCHPROG not found.  Press any key."), std::string::npos);
  t.Type("z");
  ASSERT_TRUE(t.WaitFor("Missing one"));
  EXPECT_EQ(t.Capture().find("not found"), std::string::npos);
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(LauncherTerminal, SeveralMarkersGiveTheSelectionPrompt) {
  std::string img = Issue("[X:nosuchone]First program\nText\n[X:nosuchtwo]Second program\n");
  TmuxSession t(Reader(), 80, 25, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("Second program"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Select program to execute with arrow keys")) << t.Capture();
  // The highlight is black on cyan: the first marker's row, then the second's.
  auto highlighted = [&](int row) {
    std::string line = t.Lines(true)[size_t(row - 1)];
    return line.find("46m") != std::string::npos || line.find("48;5;6m") != std::string::npos;
  };
  t.WaitQuiet();
  EXPECT_TRUE(highlighted(2)) << t.Lines(true)[1];
  EXPECT_FALSE(highlighted(4));
  t.SendKeys("Down");
  t.WaitQuiet();
  EXPECT_TRUE(highlighted(4)) << t.Lines(true)[3];
  EXPECT_FALSE(highlighted(2));
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("NOSUCHTWO not found.")) << t.Capture();
  t.Type("z");
  ASSERT_TRUE(t.WaitFor("First program"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Select program"));
  t.SendKeys("Escape");
  t.WaitQuiet();
  EXPECT_EQ(t.Capture().find("Select program"), std::string::npos);
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(LauncherTerminal, WithoutEmsTheSwapFileLivesForTheRun) {
  // Drive C: is the test's folder; linedemo lies in its current directory.
  std::system(("mkdir -p " + ShellQuote(Dir + "/work") + " && cp " +
               ShellQuote(testsupport::BinPath("linedemo")) + " " + ShellQuote(Dir + "/work/"))
                  .c_str());
  std::string img = Issue("[X:linedemo]Demo\n");
  TmuxSession t(Reader(), 80, 25,
                {"READER_ISSUE=" + img, "READER_EMS=0", "READER_DRIVE_C=" + Dir}, Dir + "/work");
  ASSERT_TRUE(t.WaitFor("Demo"));
  std::string swapFile = Dir + "/rdswap1.$$$";
  struct stat st;
  EXPECT_NE(lstat(swapFile.c_str(), &st), 0);
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
  ASSERT_EQ(lstat(swapFile.c_str(), &st), 0);
  EXPECT_GT(st.st_size, 166880);  // the document image at least
  EXPECT_EQ(st.st_mode & 077, 0u);
  t.Type("5");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer", 15000)) << t.Capture();
  EXPECT_NE(lstat(swapFile.c_str(), &st), 0);
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitFor("Demo"));
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
