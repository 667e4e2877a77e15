// The X key in a real terminal: linedemo run from the reader, a missing
// program, the selection prompt, and the swap file of a run without EMS.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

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
  EXPECT_NE(t.Row(24).find("Press any key to return to text viewer"), std::string::npos);
  EXPECT_NE(t.Capture().find("Times for 20 lines:"), std::string::npos);
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitFor("Launcher test"));
  t.Sync();
  EXPECT_EQ(t.Capture().find("SAVING"), std::string::npos) << t.Capture();
  EXPECT_EQ(t.Row(3).rfind("Run the line drawing demo", 0), 0u) << t.Capture();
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
  EXPECT_NE(t.Row(29).find("Press any key to return to text viewer"), std::string::npos) << t.Capture();
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitRow(30, "<Q>uit"));
  EXPECT_TRUE(t.WaitPane("mouse_standard_flag", "1"));
  t.Type("\x1b[<0;76;30M");  // a click on <Q>uit
  EXPECT_EQ(t.WaitExit(), 0);
}

// A resize while the program runs or at the pause after it leaves the
// program's words on the screen; the reader takes the height afterwards.
TEST_F(LauncherTerminal, AResizeAroundAProgramKeepsItsOutput) {
  std::string img = Issue("Intro\n[X:linedemo]Run the line drawing demo\nAfter\n");
  TmuxSession t(Reader(), 80, 30, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("Run the line drawing demo"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
  t.Tmux("resize-window -t 0 -x 80 -y 34");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.Type("none");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer")) << t.Capture();
  EXPECT_NE(t.Capture().find("That's not a valid number!"), std::string::npos) << t.Capture();
  for (int rows : {26, 20}) {
    t.Tmux("resize-window -t 0 -x 80 -y " + std::to_string(rows));
    // A repaint would follow the resize at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_NE(t.Capture().find("That's not a valid number!"), std::string::npos)
        << rows << " rows\n" << t.Capture();
  }
  // Back in the viewer its screen is whole, at 20 rows with the notice.
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitFor("Terminal too small: needs 80 x 24")) << t.Capture();
  EXPECT_EQ(t.Capture().find("valid number"), std::string::npos) << t.Capture();
  t.Tmux("resize-window -t 0 -x 80 -y 32");
  EXPECT_TRUE(t.WaitRow(32, "<Q>uit"));
  EXPECT_EQ(t.Row(2).rfind("Intro", 0), 0u) << t.Capture();
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

// READER_SECURE=1: the one marker in view, which would run at once, runs
// nothing; X says so on the bottom row instead.
TEST_F(LauncherTerminal, SecureModeRunsNothing) {
  std::string img = Issue("[X:touch left-behind]Leave a file behind\n");
  for (const char* secure : {"1", "0"}) {
    TmuxSession t(Reader(), 80, 25, {"READER_ISSUE=" + img, std::string("READER_SECURE=") + secure}, Dir);
    ASSERT_TRUE(t.WaitFor("Leave a file behind"));
    t.Type("x");
    if (secure[0] == '1') {
      ASSERT_TRUE(t.WaitFor("  Running programs is turned off.  Press Esc.  ")) << t.Capture();
      EXPECT_EQ(t.Row(25).rfind("  Running programs is turned off.", 0), 0u) << t.Capture();
      t.SendKeys("Escape");
      // The message stands over the status row's start until Esc is taken;
      // a key sent sooner would follow the Esc as an Alt key.
      ASSERT_TRUE(t.WaitGone("Running programs is turned off"));
      EXPECT_FALSE(std::ifstream(Dir + "/left-behind").good());
    } else {
      // The same marker without it: the file is there.
      ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer")) << t.Capture();
      EXPECT_TRUE(std::ifstream(Dir + "/left-behind").good());
      t.SendKeys("Space");
      ASSERT_TRUE(t.WaitFor("<Q>uit"));
    }
    t.Sync();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0) << secure << "\n" << t.Capture();
  }
}

TEST_F(LauncherTerminal, AMissingProgramShowsItsErrorScreen) {
  std::string img = Issue("[X:nosuchprog -a]Missing one\n");
  TmuxSession t(Reader(), 80, 25, {"READER_ISSUE=" + img}, Dir);
  ASSERT_TRUE(t.WaitFor("Missing one"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("NOSUCHPROG not found.  Press any key.")) << t.Capture();
  EXPECT_NE(t.Row(10).find("NOSUCHPROG not found.  Press any key."), std::string::npos);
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
  t.Sync();
  EXPECT_TRUE(highlighted(2)) << t.Lines(true)[1];
  EXPECT_FALSE(highlighted(4));
  t.SendKeys("Down");
  EXPECT_TRUE(t.WaitUntil([&] { return highlighted(4); }, "second marker highlighted"));
  t.Sync();
  EXPECT_FALSE(highlighted(2));
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("NOSUCHTWO not found.")) << t.Capture();
  t.Type("z");
  ASSERT_TRUE(t.WaitFor("First program"));
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("Select program"));
  t.SendKeys("Escape");
  EXPECT_TRUE(t.WaitGone("Select program"));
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

// Whether some process runs the program file at path.
bool Running(const std::string& path) {
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(e.path() / "exe", ec) == path) return true;
  }
  return false;
}

// SIGTERM or SIGHUP (the terminal closed) while a child runs without EMS:
// the child is ended too, the swap file goes, and the reader ends by that
// signal.
TEST_F(LauncherTerminal, AnEndingSignalWhileAChildRunsLeavesNoSwapFile) {
  const std::string work = Dir + "/work", demo = work + "/linedemo";
  std::system(("mkdir -p " + ShellQuote(work) + " && cp " + ShellQuote(testsupport::BinPath("linedemo")) +
               " " + ShellQuote(demo)).c_str());
  std::string img = Issue("[X:linedemo]Demo\n");
  const std::string swapFile = Dir + "/rdswap1.$$$", pidFile = Dir + "/reader.pid";
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    std::remove(pidFile.c_str());
    TmuxSession t("sh -c " + ShellQuote("echo $$ > " + ShellQuote(pidFile) + "; exec " + Reader()), 80, 25,
                  {"READER_ISSUE=" + img, "READER_EMS=0", "READER_DRIVE_C=" + Dir}, work);
    ASSERT_TRUE(t.WaitFor("Demo"));
    t.Type("x");
    ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
    struct stat st;
    ASSERT_EQ(lstat(swapFile.c_str(), &st), 0);
    ASSERT_TRUE(Running(demo));
    pid_t reader = 0;
    std::ifstream(pidFile) >> reader;
    ASSERT_GT(reader, 0);
    ASSERT_EQ(kill(reader, signal), 0);
    EXPECT_EQ(t.WaitExit(10000), 128 + signal);
    EXPECT_NE(lstat(swapFile.c_str(), &st), 0) << "the swap file is left";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (Running(demo) && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Running(demo)) << "the child is left running";
    std::remove(swapFile.c_str());
  }
}

// The companion program beside the reader is found wherever the two lie:
// in a folder whose name is not ASCII, and with drive C: a folder that holds
// neither.
TEST_F(LauncherTerminal, TheProgramBesideTheReaderIsFoundWhereverTheyLie) {
  struct Case {
    const char* folder;
    bool driveCElsewhere;
  } cases[] = {{"jos\xC3\xA9", false}, {"\xE6\x97\xA5\xE6\x9C\xAC", false}, {"plain", true}};
  std::string img = Issue("[X:linedemo]Demo\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string home = Dir + "/" + c.folder, empty = Dir + "/emptyc";
    std::system(("mkdir -p " + ShellQuote(home) + " " + ShellQuote(empty) + " && cp " +
                 ShellQuote(testsupport::BinPath("reader")) + " " + ShellQuote(testsupport::BinPath("linedemo")) +
                 " " + ShellQuote(home)).c_str());
    std::vector<std::string> env = {"READER_ISSUE=" + img, "PATH=/usr/bin:/bin"};
    if (c.driveCElsewhere) env.push_back("READER_DRIVE_C=" + empty);
    TmuxSession t(ShellQuote(home + "/reader"), 80, 25, env, Dir);
    ASSERT_TRUE(t.WaitFor("Demo"));
    t.Type("x");
    ASSERT_TRUE(t.WaitFor("Enter number of lines to draw:")) << t.Capture();
    t.Type("5");
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer", 15000)) << t.Capture();
    t.SendKeys("Space");
    ASSERT_TRUE(t.WaitFor("Demo"));
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
}

// A program on the host's search path is found with drive C: elsewhere and
// with a search path too long to keep whole.
TEST_F(LauncherTerminal, ProgramsOnTheHostSearchPathAreFound) {
  std::string longPath;
  for (int i = 0; i < 30; ++i) {
    std::string d = Dir + "/a-rather-long-folder-name-" + std::to_string(i);
    std::system(("mkdir -p " + ShellQuote(d)).c_str());
    longPath += d + ":";
  }
  std::system(("mkdir -p " + ShellQuote(Dir + "/emptyc")).c_str());
  std::string img = Issue("[X:printf found-on-the-path]Environment\n");
  for (bool driveC : {true, false}) {
    SCOPED_TRACE(driveC ? "drive C: elsewhere" : "a long search path");
    std::vector<std::string> env = {"READER_ISSUE=" + img, "PATH=" + (driveC ? std::string() : longPath) + "/usr/bin:/bin"};
    if (driveC) env.push_back("READER_DRIVE_C=" + Dir + "/emptyc");
    TmuxSession t(Reader(), 80, 25, env, Dir);
    ASSERT_TRUE(t.WaitFor("Environment"));
    t.Type("x");
    ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer", 10000)) << t.Capture();
    EXPECT_EQ(t.Capture().find("not found"), std::string::npos) << t.Capture();
    EXPECT_NE(t.Capture().find("found-on-the-path"), std::string::npos) << t.Capture();
    t.SendKeys("Space");
    ASSERT_TRUE(t.WaitFor("Environment"));
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
}

}  // namespace

// Running programs from the reader in a real terminal: Ctrl+C inside the
// child, and the screens that must come back whole after a run.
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
  t.Sync();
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
  t.Sync();
  auto lines = t.Lines();
  lines.resize(25);
  EXPECT_EQ(Trimmed(lines[1]), "Intro") << t.Capture();
  EXPECT_EQ(Trimmed(lines[2]), "Demo") << t.Capture();
  EXPECT_EQ(Trimmed(lines[3]), "After") << t.Capture();
  for (int row = 6; row <= 24; ++row)
    EXPECT_EQ(Trimmed(lines[size_t(row - 1)]), "") << "row " << row << "\n" << t.Capture();
}

}  // namespace
