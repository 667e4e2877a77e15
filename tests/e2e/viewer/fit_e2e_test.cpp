// The reader fitted to the terminal's height, resized while it runs, and
// answering the mouse, in a real terminal.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sgr.h"
#include "test_issue.h"
#include "tmux.h"

namespace {

using testsupport::TmuxSession;

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string Number(int n, int width) {
  std::string s = std::to_string(n);
  return std::string(size_t(width > int(s.size()) ? width - int(s.size()) : 0), ' ') + s;
}

// The pen of a cell (row and column from 1) of a screen captured with its
// escapes: tmux gives a change of pen once, so it carries over from row to row.
testsupport::Pen PenAt(const std::vector<std::string>& lines, int row, int column) {
  testsupport::Pen pen;
  for (int r = 1; r <= row && r <= int(lines.size()); ++r) {
    std::vector<testsupport::Cell> cells = testsupport::CellsOfRow(lines[size_t(r - 1)], pen);
    if (r == row && column >= 1 && column <= int(cells.size())) return cells[size_t(column - 1)];
  }
  return pen;
}

std::string Repeat(const std::string& glyph, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += glyph;
  return s;
}

// 56 sections "S101".."S156" (section i from line 2i), 200 lines
// "Line 001".. after the margin of 8.
class FitE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/fite2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    viewertest::TestIssue t;
    t.Title = "Fit Issue";
    t.InfoLines = {"Fit info line"};
    for (int n = 1; n <= 200; ++n) t.Lines.push_back("Line " + viewertest::LineLabel(n).substr(1));
    for (int i = 1; i <= 56; ++i) t.Sections.push_back({std::string("S").append(std::to_string(100 + i)), uint16_t(2 * i)});
    std::vector<uint8_t> bytes(document::kImageSize);
    t.WriteTo(bytes.data());
    issue_ = dir_ + "/issue.img";
    std::ofstream(issue_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void TearDown() override { std::system(("rm -rf " + testsupport::ShellQuote(dir_)).c_str()); }

  std::unique_ptr<TmuxSession> Start(int rows, std::vector<std::string> env = {}) {
    env.push_back("READER_ISSUE=" + issue_);
    return std::make_unique<TmuxSession>(
        "ulimit -c 0; " + testsupport::ShellQuote(testsupport::BinPath("reader")), 80, rows, env);
  }

  static std::string Flag(TmuxSession& t, const std::string& name) { return t.Pane(name); }
  // A mouse report as the terminal sends it in SGR form.
  static void Mouse(TmuxSession& t, int button, int column, int row, char final = 'M') {
    t.Type("\x1b[<" + std::to_string(button) + ";" + std::to_string(column) + ";" +
           std::to_string(row) + final);
  }
  static void Click(TmuxSession& t, int column, int row) {
    Mouse(t, 0, column, row);
    Mouse(t, 0, column, row, 'm');
  }

  // The menu of 56 sections by its formulas: three columns of 19, 19 and 18
  // at x = 17, 41, 65 less half the width 4; y0 = 14 - 19 div 2 = 5, one
  // less where the help line would cover the last entries (24 rows).
  static std::vector<std::string> MenuScreen(int rows) {
    const std::string help = " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";
    int y0 = 5;
    if (y0 + 19 > rows - 1) y0 = rows - 1 - 19;
    std::vector<std::string> cells(size_t(rows), std::string(80, ' '));
    for (int i = 1; i <= 56; ++i) {
      int column = i <= 19 ? 0 : i <= 38 ? 1 : 2;
      int x = 15 + 24 * column, y = y0 + i - 19 * column;
      cells[size_t(y - 1)].replace(size_t(x - 1), 4, std::string("S").append(std::to_string(100 + i)));
    }
    std::vector<std::string> screen;
    screen.push_back("\u250c" + Repeat("\u2500", 78) + "\u2510");
    for (int r = 2; r < rows; ++r) screen.push_back("\u2502" + cells[size_t(r - 1)].substr(1, 78) + "\u2502");
    screen.push_back("\u2514" + Repeat("\u2500", 5) + help + Repeat("\u2500", 6) + "\u2518");
    return screen;
  }

  // The reading screen with the window's top line: the title bar, the
  // window's R - 2 rows, the status row with the last line and its share.
  static std::vector<std::string> ReadingScreen(int rows, int top, const std::string& section) {
    std::vector<std::string> screen;
    std::string title = "Fit Issue" + std::string(55, ' ') + " <I>nfo, <M>enu ";
    title.replace(size_t(23 - 1 + (42 - 6) / 2), 6, "\xc2\xa7-" + section);
    screen.push_back(title);
    for (int r = 2; r < rows; ++r) {
      int line = top + r - 2;
      screen.push_back(line <= 200 ? "        Line " + viewertest::LineLabel(line).substr(1) : "");
    }
    int last = top + rows - 3 > 200 ? 200 : top + rows - 3;
    int percent = (last * 100 * 2 + 200) / (2 * 200);  // rounded, halves up
    screen.push_back(" L:" + Number(last, 5) + Number(percent, 4) + "% \u2191/\u2193, " +
                     "PgUp/Dn,Hm,End, <F>ind, <R>epeat, <P>rint, <T>o file, <Q>uit ");
    return screen;
  }

  // tmux may hand a resize on to the program a while after it has moved
  // the pane's lines, so the old screen can stand for a moment at the new
  // size: wait for the program's own screen before comparing.
  static void ExpectScreenSoon(TmuxSession& t, const std::vector<std::string>& want) {
    t.WaitUntil(
        [&] {
          auto lines = t.Lines();
          bool same = lines.size() >= want.size();
          for (size_t r = 0; same && r < want.size(); ++r) same = Trimmed(lines[r]) == Trimmed(want[r]);
          return same;
        },
        "screen as expected");
    ExpectScreen(t, want);
  }

  static void ExpectScreen(TmuxSession& t, const std::vector<std::string>& want) {
    auto lines = t.Lines();
    ASSERT_GE(lines.size(), want.size());
    for (size_t r = 0; r < want.size(); ++r) EXPECT_EQ(Trimmed(lines[r]), Trimmed(want[r])) << "row " << r + 1;
  }

  std::string dir_, issue_;
};

// Every cell of the menu and of the reading screen at the terminal's height.
TEST_F(FitE2E, LayoutsAtTheTerminalsHeight) {
  for (int rows : {24, 30, 50}) {
    SCOPED_TRACE(testing::Message() << rows << " rows");
    auto s = Start(rows);
    TmuxSession& t = *s;
    ASSERT_TRUE(t.WaitRow(rows, "Select with arrow keys"));
    t.Sync();
    ExpectScreen(t, MenuScreen(rows));
    t.SendKeys("Escape");
    ASSERT_TRUE(t.WaitRow(2, "Line 001"));
    t.Sync();
    ExpectScreen(t, ReadingScreen(rows, 1, "S101"));
    t.SendKeys("PageDown");
    ASSERT_TRUE(t.WaitRow(2, "Line " + viewertest::LineLabel(rows - 2).substr(1)));
    t.Sync();
    ExpectScreen(t, ReadingScreen(rows, rows - 2, "S" + std::to_string(100 + (rows - 2) / 2)));
    t.SendKeys("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
}

TEST_F(FitE2E, ResizeWhileReadingAndInTheMenu) {
  auto s = Start(30);
  TmuxSession& t = *s;
  ASSERT_TRUE(t.WaitRow(30, "Select with arrow keys"));
  t.SendKeys("Escape PageDown");  // top line 28
  ASSERT_TRUE(t.WaitRow(2, "Line 028"));
  t.Tmux("resize-window -t 0 -x 80 -y 40");
  ExpectScreenSoon(t, ReadingScreen(40, 28, "S114"));
  t.Tmux("resize-window -t 0 -x 80 -y 24");
  ExpectScreenSoon(t, ReadingScreen(24, 28, "S114"));

  // The menu stays open and is laid out again.
  t.SendKeys("F10");
  ASSERT_TRUE(t.WaitRow(24, "Select with arrow keys"));
  t.Tmux("resize-window -t 0 -x 80 -y 50");
  ExpectScreenSoon(t, MenuScreen(50));
  t.SendKeys("Down Enter");  // section 2, from line 4
  ASSERT_TRUE(t.WaitRow(2, "Line 004"));
  EXPECT_NE(t.Row(50).find("<Q>uit"), std::string::npos);

  // Below 24 rows the notice says what the screen needs.
  t.Tmux("resize-window -t 0 -x 80 -y 20");
  ASSERT_TRUE(t.WaitFor("needs 80 x 24"));
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

// A resize while F asks: the next question goes on the bottom row the
// terminal has then, and the match is highlighted at the new height.
TEST_F(FitE2E, ResizeWhileSearchingKeepsQuestionsAndTheMatchInSight) {
  for (int rows : {24, 30}) {
    const int now = rows == 24 ? 30 : 24;
    SCOPED_TRACE(testing::Message() << rows << " rows, then " << now);
    auto s = Start(rows);
    TmuxSession& t = *s;
    ASSERT_TRUE(t.WaitRow(rows, "Select with arrow keys"));
    t.SendKeys("Escape");
    ASSERT_TRUE(t.WaitRow(rows, " L:"));
    t.Type("f");
    ASSERT_TRUE(t.WaitRow(rows, "Text to find:"));
    t.Type("line 150");
    t.Tmux("resize-window -t 0 -x 80 -y " + std::to_string(now));
    // The reader has taken the resize: a smaller terminal shows the notice;
    // a taller one shows nothing new, so give it time.
    if (now < rows)
      ASSERT_TRUE(t.WaitRow(now, "Terminal too small")) << t.Capture();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitRow(now, "<G>lobal or <L>ocal search?")) << t.Capture();
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitRow(12, "Line 150")) << t.Capture();
    ASSERT_TRUE(t.WaitRow(now, "<Q>uit")) << t.Capture();
    std::vector<std::string> lines;
    t.WaitUntil(
        [&] {
          lines = t.Lines(true);
          return PenAt(lines, 12, 16).Bg == 6;
        },
        "cyan under \"Line 150\"");
    // "Line 150" from column 9 in black on cyan, the rest of the row not.
    for (int column = 9; column <= 16; ++column) EXPECT_EQ(PenAt(lines, 12, column).Bg, 6) << column;
    EXPECT_NE(PenAt(lines, 12, 17).Bg, 6);
    EXPECT_NE(PenAt(lines, 13, 9).Bg, 6);
    t.SendKeys("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
}

TEST_F(FitE2E, WheelMenuClicksAndStatusHints) {
  auto s = Start(30);
  TmuxSession& t = *s;
  ASSERT_TRUE(t.WaitRow(30, "Select with arrow keys"));
  EXPECT_EQ(Flag(t, "mouse_sgr_flag"), "1");
  EXPECT_EQ(Flag(t, "mouse_standard_flag"), "1");

  // A click selects an entry (S103 on row 8), a second one opens it.
  const std::string unselected = t.Row(8, true);
  Click(t, 16, 8);
  ASSERT_TRUE(t.WaitUntil([&] { return t.Row(8, true) != unselected; }, "S103 selected"));
  EXPECT_NE(t.Row(30).find("Select with arrow keys"), std::string::npos);
  Click(t, 17, 8);
  ASSERT_TRUE(t.WaitRow(2, "Line 006"));

  // The wheel: three lines a step.
  Mouse(t, 65, 40, 12);
  ASSERT_TRUE(t.WaitRow(2, "Line 009"));
  Mouse(t, 65, 40, 12);
  Mouse(t, 64, 40, 12);

  // The hints: <I>nfo opens the box, a click closes it; the position does
  // nothing; <F>ind asks, and there the wheel does nothing.  (The box shows
  // only once the steps before were taken: down and up again left line 9 on
  // top.)
  Click(t, 67, 1);
  ASSERT_TRUE(t.WaitFor("Fit info line"));
  Click(t, 3, 3);
  ASSERT_TRUE(t.WaitRow(8, "Line 015"));
  EXPECT_NE(t.Row(2).find("Line 009"), std::string::npos);
  EXPECT_EQ(t.Capture().find("Fit info line"), std::string::npos);
  Click(t, 8, 30);
  Click(t, 37, 30);
  ASSERT_TRUE(t.WaitRow(30, "Text to find:"));
  Mouse(t, 64, 40, 12);
  Mouse(t, 64, 40, 12);
  t.Type("z");  // shown only once the wheel before it was read
  ASSERT_TRUE(t.WaitRow(30, "Text to find: z"));
  EXPECT_NE(t.Row(2).find("Line 009"), std::string::npos);
  t.SendKeys("Escape");
  ASSERT_TRUE(t.WaitRow(30, " L:"));

  // The moving hints: Dn of "PgUp/Dn" pages down, Hm goes to the top.
  Click(t, 25, 30);
  ASSERT_TRUE(t.WaitRow(2, "Line 036")) << t.Capture();
  Click(t, 28, 30);
  ASSERT_TRUE(t.WaitRow(2, "Line 001")) << t.Capture();

  // <Q>uit ends the reader, and the terminal has its mouse back.
  Click(t, 76, 30);
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(Flag(t, "mouse_any_flag"), "0");
  EXPECT_EQ(Flag(t, "mouse_sgr_flag"), "0");
  EXPECT_EQ(Flag(t, "mouse_standard_flag"), "0");
}

// A report that reaches the reader in two reads (as over a slow link) is
// one report; a sequence that never ends is dropped, and keys work after it.
TEST_F(FitE2E, SplitMouseReportIsNotTyped) {
  auto s = Start(30);
  TmuxSession& t = *s;
  ASSERT_TRUE(t.WaitRow(30, "Select with arrow keys"));
  t.SendKeys("Escape");
  ASSERT_TRUE(t.WaitRow(30, " L:"));
  // Wheel down at 10,10: ESC [ < 6 5 ; 1 0, then ; 1 0 M 50 ms later.
  t.SendHex("1b 5b 3c 36 35 3b 31 30");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  t.SendHex("3b 31 30 4d");
  ASSERT_TRUE(t.WaitRow(2, "Line 004")) << t.Capture();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_NE(t.Row(30).find(" L:"), std::string::npos) << t.Capture();
  EXPECT_NE(t.Row(2).find("Line 004"), std::string::npos) << t.Capture();

  // Never finished: after its time the next key (a blank, which would
  // have been part of the sequence) is a key again.
  t.SendHex("1b 5b 31 3b");
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  t.Type(" ");
  ASSERT_TRUE(t.WaitRow(2, "Line 005")) << t.Capture();
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

// Without colours in terminfo the reader takes the monochrome look, where
// the menu's bar is reversed and the other entries are not (the VGA look
// reverses them all); an adapter the user names is kept.
TEST_F(FitE2E, ATerminalWithoutColoursGetsTheMonochromeLook) {
  struct Case {
    const char* term;
    const char* adapter;
    bool othersReversed;
  } cases[] = {{"xterm-mono", "", false}, {"vt100", "", false}, {"xterm-mono", "READER_ADAPTER=vga", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.term << " " << c.adapter);
    std::vector<std::string> env = {std::string("TERM=") + c.term};
    if (*c.adapter) env.push_back(c.adapter);
    auto s = Start(25, env);
    TmuxSession& t = *s;
    ASSERT_TRUE(t.WaitRow(25, "Select with arrow keys")) << t.Capture();
    // S101, the bar, on row 6 from column 15; S102 below it.
    ASSERT_TRUE(t.WaitRow(6, "S101")) << t.Capture();
    std::vector<std::string> lines = t.Lines(true);
    EXPECT_TRUE(PenAt(lines, 6, 16).Reverse);
    EXPECT_EQ(PenAt(lines, 7, 16).Reverse, c.othersReversed);
    EXPECT_EQ(PenAt(lines, 12, 40).Reverse, c.othersReversed);  // inside the box
    t.SendKeys("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
}

TEST_F(FitE2E, MouseReportingOffOnEveryEndAndWhenSetOff) {
  for (int number : {SIGTERM, SIGSEGV}) {
    auto s = Start(25);
    TmuxSession& t = *s;
    ASSERT_TRUE(t.WaitRow(25, "Select with arrow keys"));
    ASSERT_EQ(Flag(t, "mouse_standard_flag"), "1");
    std::string shell = t.Tmux("display-message -p -t 0 '#{pane_pid}'");
    pid_t pid = pid_t(std::atol(
        testsupport::RunCapture("pgrep -x -P " + shell.substr(0, shell.find('\n')) + " reader").c_str()));
    ASSERT_GT(pid, 0);
    kill(pid, number);
    EXPECT_EQ(t.WaitExit(), 128 + number);
    EXPECT_EQ(Flag(t, "mouse_standard_flag"), "0") << "signal " << number;
    EXPECT_EQ(Flag(t, "mouse_sgr_flag"), "0") << "signal " << number;
  }
  auto s = Start(25, {"READER_MOUSE=0"});
  TmuxSession& t = *s;
  ASSERT_TRUE(t.WaitRow(25, "Select with arrow keys"));
  EXPECT_EQ(Flag(t, "mouse_any_flag"), "0");
  EXPECT_EQ(Flag(t, "mouse_standard_flag"), "0");
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
