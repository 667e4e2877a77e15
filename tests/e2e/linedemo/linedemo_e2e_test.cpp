// linedemo in a real terminal, as a user runs it.
#include <gtest/gtest.h>

#include "tmux.h"

namespace {

using testsupport::TmuxSession;

TEST(LineDemoTerminal, DialogueTwoPassesAndResults) {
  TmuxSession t(testsupport::BinPath("linedemo"), 80, 25);
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:"));
  auto lines = t.Lines();
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "*** HORIZONTAL LINE DRAWING DEMO ***");
  EXPECT_EQ(lines[2], "Suggestions for number of lines:");
  EXPECT_EQ(lines[4], "486/50:  25000");
  EXPECT_EQ(lines[9], "lower :    100");
  EXPECT_EQ(lines[11], "Enter number of lines to draw:");

  t.Type("100");
  t.SendKeys("Enter");
  // The graphics screen: half blocks in colour fill the terminal.
  ASSERT_TRUE(t.WaitFor("\xe2\x96\x80\xe2\x96\x80\xe2\x96\x80", 3000));
  ASSERT_TRUE(t.WaitFor("SAVING: FAST was", 10000));
  EXPECT_EQ(t.WaitExit(), 0);
  lines = t.Lines();
  // Back in text mode: the screen was cleared and holds only the results.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "Times for 100 lines:");
  EXPECT_EQ(lines[4].rfind("SLOW:  Took ", 0), 0u);
  EXPECT_EQ(lines[6].rfind("FAST:  Took ", 0), 0u);
  EXPECT_EQ(lines[8].rfind("SAVING: FAST was ", 0), 0u);
  EXPECT_EQ(t.Capture().find("\xe2\x96\x80"), std::string::npos);
  // The cursor is shown again.
  EXPECT_EQ(t.Tmux("display-message -p -t 0 '#{cursor_flag}'"), "1\n");
}

TEST(LineDemoTerminal, InvalidNumberStaysInTextMode) {
  TmuxSession t(testsupport::BinPath("linedemo"), 80, 25);
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:"));
  t.Type("0");
  t.SendKeys("Enter");
  EXPECT_EQ(t.WaitExit(), 1);
  EXPECT_NE(t.Capture().find("Enter number of lines to draw: 0\nThat's not a valid number!"),
            std::string::npos)
      << t.Capture();
}

// A snapshot setting that names no folder is said at once, the screen left
// as it was.
TEST(LineDemoTerminal, SnapshotSettingThatIsNoFolderIsRefused) {
  for (const char* dir : {"/etc/passwd", "/no/such/folder"}) {
    TmuxSession t("echo BEFORE; " + testsupport::ShellQuote(testsupport::BinPath("linedemo")), 100, 25,
                  {std::string("LINEDEMO_SNAPSHOT=") + dir});
    EXPECT_EQ(t.WaitExit(), 1) << dir;
    auto lines = t.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "BEFORE");
    EXPECT_EQ(lines[1], std::string("linedemo: LINEDEMO_SNAPSHOT=") + dir + " is not understood: it takes a folder");
  }
}

// A snapshot that cannot be written (a folder that takes no files) is
// reported once the demo is back in text mode, where it stays on the
// screen, and the exit code says so.
TEST(LineDemoTerminal, ASnapshotThatCannotBeWrittenIsReportedAtTheEnd) {
  TmuxSession t(testsupport::BinPath("linedemo"), 80, 25, {"LINEDEMO_SNAPSHOT=/proc"});
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:"));
  t.Type("20");
  t.SendKeys("Enter");
  EXPECT_EQ(t.WaitExit(15000), 1);
  std::string screen = t.Capture();
  EXPECT_NE(screen.find("SAVING: FAST was"), std::string::npos) << screen;
  EXPECT_NE(screen.find("linedemo: cannot write /proc/pass1.png"), std::string::npos) << screen;
}

}  // namespace
