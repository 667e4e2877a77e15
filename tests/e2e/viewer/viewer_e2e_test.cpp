// The real reader in a real terminal: an issue written by the test, keys
// typed into tmux, the screen read back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>
#include <signal.h>
#include <sys/types.h>

#include "test_issue.h"
#include "tmux.h"

namespace {

using testsupport::TmuxSession;

std::string LineText(int n) {
  std::string s = "Line " + viewertest::LineLabel(n).substr(1);
  if (n == 5) s += " " + std::string(80, '-') + " TAILEND";
  return s;
}

// 120 lines in three sections, an info line, a heading.
std::string WriteIssue(const std::string& dir) {
  viewertest::TestIssue t;
  t.Title = "E2E Issue";
  t.Headings = {"E2E Heading"};
  t.InfoLines = {"E2E info line"};
  t.Sections = {{"Intro", 1}, {"Middle", 40}, {"Ending", 80}};
  for (int n = 1; n <= 120; ++n) t.Lines.push_back(LineText(n));
  t.Lines[9] = "\x06" "Bold line 010\x05";
  std::vector<uint8_t> bytes(document::kImageSize);
  t.WriteTo(bytes.data());
  const std::string file = dir + "/issue.img";
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return file;
}

class ReaderE2E : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/viewere2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    issue_ = WriteIssue(dir_);
  }
  void TearDown() override { std::system(("rm -rf " + testsupport::ShellQuote(dir_)).c_str()); }

  std::unique_ptr<TmuxSession> Start() {
    auto s = std::make_unique<TmuxSession>(testsupport::ShellQuote(testsupport::BinPath("reader")),
                                           80, GetParam(),
                                           std::vector<std::string>{"READER_ISSUE=" + issue_});
    return s;
  }

  std::string dir_, issue_;
};

TEST_P(ReaderE2E, ReadingAnIssue) {
  const int rows = GetParam(), page = rows - 3;
  auto s = Start();
  TmuxSession& t = *s;

  // The menu comes first: heading, names, help on the last row.
  ASSERT_TRUE(t.WaitFor("Select with arrow keys, Enter to accept, Esc to cancel, Q to quit"));
  EXPECT_NE(t.Row(2).find("E2E Heading"), std::string::npos);
  EXPECT_NE(t.Capture().find("Middle"), std::string::npos);
  EXPECT_NE(t.Row(rows).find("Select with arrow keys"), std::string::npos);

  // Esc: the first page with both bars.
  t.SendKeys("Escape");
  ASSERT_TRUE(t.WaitRow(2, "        Line 001"));
  EXPECT_EQ(t.Row(1).substr(0, 9), "E2E Issue");
  EXPECT_NE(t.Row(1).find("\u00a7-Intro "), std::string::npos);
  EXPECT_NE(t.Row(1).find(" <I>nfo, <M>enu"), std::string::npos);
  const std::string last = viewertest::LineLabel(page + 1).substr(1);
  EXPECT_NE(t.Row(rows).find(" L:   " + std::to_string(page + 1)), std::string::npos)
      << t.Row(rows);
  EXPECT_NE(t.Row(rows).find("<Q>uit"), std::string::npos);
  EXPECT_NE(t.Row(rows - 1).find("Line " + last), std::string::npos);

  // Paging to the end and back.
  t.SendKeys("PageDown");
  ASSERT_TRUE(t.WaitRow(2, "Line " + viewertest::LineLabel(1 + page).substr(1)));
  t.SendKeys("End");
  ASSERT_TRUE(t.WaitRow(rows - 1, "Line 120"));
  EXPECT_NE(t.Row(rows).find("  120 100%"), std::string::npos);
  // The section of the window's first line: 98 on 25 rows, 73 on 50.
  EXPECT_NE(t.Row(1).find(rows == 25 ? "\u00a7-Ending" : "\u00a7-Middle"), std::string::npos);
  t.SendKeys("Home");
  ASSERT_TRUE(t.WaitRow(2, "        Line 001"));
  t.SendKeys("Down");
  ASSERT_TRUE(t.WaitRow(2, "        Line 002"));
  t.SendKeys("Up");
  ASSERT_TRUE(t.WaitRow(2, "        Line 001"));

  // Sideways: the marks, and the long line's tail.
  EXPECT_NE(t.Row(6).find("\u00bb"), std::string::npos);
  t.SendKeys("Right");
  ASSERT_TRUE(t.WaitRow(2, "\u00ab      Line 001"));
  t.SendKeys("Tab Tab Tab Tab");
  ASSERT_TRUE(t.WaitRow(6, "TAILEND"));
  t.SendKeys("Left");
  t.SendKeys("C-Left C-Left C-Left C-Left");
  ASSERT_TRUE(t.WaitRow(2, "        Line 001"));
  EXPECT_EQ(t.Row(2).find("\u00ab"), std::string::npos);

  // Alt-C: same text, other colours.
  t.Sync();
  const std::string before = t.Capture(true), text = t.Capture();
  t.SendKeys("M-c");
  EXPECT_TRUE(t.WaitUntil([&] { return t.Capture(true) != before; }, "change of colours"));
  t.Sync();
  EXPECT_EQ(t.Capture(), text);

  // The info box, and gone without a trace after any key.
  t.SendKeys("i");
  ASSERT_TRUE(t.WaitFor("E2E info line"));
  t.SendKeys("Down");
  ASSERT_TRUE(t.WaitGone("E2E info line"));
  t.Sync();
  EXPECT_EQ(t.Capture(), text);

  // Q: exit code 0, a cleared screen, the cursor back, the terminal sane.
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.Capture().find("Line 0"), std::string::npos);
  EXPECT_EQ(t.Pane("cursor_flag"), "1");
  const std::string stty = t.TtyCommand("stty -a");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
}

TEST_P(ReaderE2E, MenuChoiceAndQuitFromTheMenu) {
  auto s = Start();
  TmuxSession& t = *s;
  ASSERT_TRUE(t.WaitFor("Select with arrow keys"));
  t.SendKeys("Down Enter");
  ASSERT_TRUE(t.WaitRow(2, "Line 040"));
  EXPECT_NE(t.Row(1).find("\u00a7-Middle"), std::string::npos);
  t.SendKeys("F10");
  ASSERT_TRUE(t.WaitFor("Select with arrow keys"));
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

// READER_LINE opens the text at that line instead of the menu; a line past
// the end shows the last page, as End does, and M still opens the menu.
TEST_P(ReaderE2E, StartsAtTheLineItIsGiven) {
  const int rows = GetParam();
  for (auto [line, top] : {std::pair{"57", 57}, {"1", 1}, {"16800", 120 - (rows - 3)}}) {
    TmuxSession t(testsupport::ShellQuote(testsupport::BinPath("reader")), 80, rows,
                  {"READER_ISSUE=" + issue_, std::string("READER_LINE=") + line});
    const std::string want = "Line " + viewertest::LineLabel(top).substr(1);
    ASSERT_TRUE(t.WaitRow(2, "        " + want)) << line << "\n" << t.Capture();
    EXPECT_EQ(t.Capture().find("Select with arrow keys"), std::string::npos) << line;
    EXPECT_NE(t.Row(1).find(top >= 80 ? "\u00a7-Ending" : top >= 40 ? "\u00a7-Middle" : "\u00a7-Intro"),
              std::string::npos)
        << line << ": " << t.Row(1);
    t.SendKeys("m");
    ASSERT_TRUE(t.WaitFor("Select with arrow keys")) << line;
    t.SendKeys("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminal, ReaderE2E, ::testing::Values(25, 50));

}  // namespace

// The reader's ends as a user meets them on terminals of other kinds.
namespace {

using testsupport::TmuxSession;

class ReaderEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/reviewe2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    viewertest::TestIssue t = viewertest::TestIssue::Numbered(60);
    t.Title = "Ends Issue";
    t.Sections = {{"Only", 1}};
    std::vector<uint8_t> bytes(document::kImageSize);
    t.WriteTo(bytes.data());
    issue_ = dir_ + "/issue.img";
    std::ofstream(issue_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  void TearDown() override { std::system(("rm -rf " + testsupport::ShellQuote(dir_)).c_str()); }

  std::unique_ptr<TmuxSession> Start(const std::string& term, const std::string& args = "",
                                     int rows = 25) {
    return std::make_unique<TmuxSession>(
        "ulimit -c 0; " + testsupport::ShellQuote(testsupport::BinPath("reader")) + args, 80, rows,
        std::vector<std::string>{"READER_ISSUE=" + issue_, "TERM=" + term, "READER_ROWS=25"});
  }
  static std::string Cursor(TmuxSession& t) { return t.Cursor(); }

  // The reader's process: the pane's shell runs it.
  static pid_t ReaderPid(TmuxSession& t) {
    std::string shell = t.Tmux("display-message -p -t 0 '#{pane_pid}'");
    return pid_t(std::atol(testsupport::RunCapture("pgrep -x -P " + shell.substr(0, shell.find('\n')) +
                                                   " reader").c_str()));
  }
  static bool Sane(TmuxSession& t) {
    std::string stty = t.TtyCommand("stty -a");
    return stty.find(" icanon") != std::string::npos && stty.find(" echo ") != std::string::npos &&
           stty.find("-icanon") == std::string::npos;
  }

  std::string dir_, issue_;
};

// A terminal without an alternate screen keeps what was shown last: the
// cleared screen, with the cursor shown at the top left.
TEST_F(ReaderEnds, WithoutAnAlternateScreenTheScreenIsLeftCleared) {
  auto s = Start("vt100");
  TmuxSession& t = *s;
  ASSERT_TRUE(t.WaitFor("L023"));
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
  EXPECT_EQ(t.Capture().find("L0"), std::string::npos) << t.Capture();
  EXPECT_EQ(t.Capture().find("Ends Issue"), std::string::npos) << t.Capture();
  EXPECT_EQ(Cursor(t), "1 0 0");

  // The bad colour number's message stays where it was written, once.
  auto b = Start("vt100", " 19");
  TmuxSession& u = *b;
  EXPECT_EQ(u.WaitExit(), 0);
  std::vector<std::string> lines = u.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Valid colours 0..18");
  std::string all = u.Capture();
  EXPECT_EQ(all.find("Valid colours"), all.rfind("Valid colours"));
  EXPECT_EQ(Cursor(u), "1 0 2");

  // Nor does the notice of a terminal too small for the screen stay behind.
  auto c = Start("vt100", "", 20);
  TmuxSession& v = *c;
  ASSERT_TRUE(v.WaitFor("needs 80 x 25"));
  v.SendKeys("q");
  EXPECT_EQ(v.WaitExit(), 0);
  EXPECT_EQ(v.Capture().find("needs 80 x 25"), std::string::npos) << v.Capture();
}

// Ctrl+C: once the alternate screen is gone, the "^C" stays, and nothing of
// the viewer's rows comes with it.
TEST_F(ReaderEnds, CtrlCLeavesOnlyItsCaretC) {
  auto s = Start("tmux-256color");
  TmuxSession& t = *s;
  ASSERT_TRUE(t.WaitFor("L023"));
  t.SendKeys("C-c");
  EXPECT_EQ(t.WaitExit(), 255);
  std::vector<std::string> lines = t.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "^C") << t.Capture();
  EXPECT_EQ(t.Capture().find("Ends Issue"), std::string::npos) << t.Capture();
  EXPECT_TRUE(Sane(t));
}

// Ctrl+C at a question on the bottom row: the line end after "^C" scrolls
// the screen, and still "^C" alone is left, on its own line.
TEST_F(ReaderEnds, CtrlCAtABottomRowQuestionLeavesOnlyItsCaretC) {
  struct Case {
    std::vector<std::string> keys;
    const char* asked;  // what the question shows
  } cases[] = {
      {{"Escape"}, "Quit? (Y/N)"},
      {{"f", "-l ab"}, "ab"},
      {{"f", "Enter"}, "search?"},
  };
  for (const Case& c : cases) {
    auto s = Start("tmux-256color");
    TmuxSession& t = *s;
    ASSERT_TRUE(t.WaitFor("L023"));
    for (const std::string& k : c.keys) t.SendKeys(k);
    ASSERT_TRUE(t.WaitFor(c.asked)) << c.keys[0];
    t.SendKeys("C-c");
    EXPECT_EQ(t.WaitExit(), 255);
    std::vector<std::string> lines = t.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "^C") << c.asked << "\n" << t.Capture();
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << c.asked << " row " << i;
    EXPECT_EQ(Cursor(t), "1 0 1") << c.asked;
  }
}

// Without an alternate screen every end leaves the screen cleared with the
// cursor at the top left; Ctrl+C leaves its "^C" there on a line of its own.
TEST_F(ReaderEnds, WithoutAnAlternateScreenEveryEndLeavesItCleared) {
  struct Case {
    const char* how;
    int signal;  // 0: keys
    std::vector<std::string> keys;
    const char* asked;  // what the keys before the last one show, if any
    int code;
    const char* firstLine;
  } cases[] = {
      {"Ctrl+C", 0, {"C-c"}, nullptr, 255, "^C"},
      {"Ctrl+C at the quit question", 0, {"Escape", "C-c"}, "Quit? (Y/N)", 255, "^C"},
      {"SIGTERM", SIGTERM, {}, nullptr, 128 + SIGTERM, ""},
      {"SIGHUP", SIGHUP, {}, nullptr, 128 + SIGHUP, ""},
      {"SIGINT", SIGINT, {}, nullptr, 128 + SIGINT, ""},
  };
  for (const Case& c : cases) {
    // The shell's own notice of a signal ("Terminated") is not the reader's.
    TmuxSession t("exec 2>/dev/null; " + testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                  {"READER_ISSUE=" + issue_, "TERM=linux", "READER_ROWS=25"});
    ASSERT_TRUE(t.WaitFor("L023"));
    for (size_t k = 0; k < c.keys.size(); ++k) {
      if (k + 1 == c.keys.size() && c.asked) {
        ASSERT_TRUE(t.WaitFor(c.asked)) << c.how;
      }
      t.SendKeys(c.keys[k]);
    }
    if (c.signal != 0) {
      pid_t pid = ReaderPid(t);
      ASSERT_GT(pid, 0);
      kill(pid, c.signal);
    }
    EXPECT_EQ(t.WaitExit(), c.code) << c.how;
    std::vector<std::string> lines = t.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.firstLine) << c.how << "\n" << t.Capture();
    for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << c.how << " row " << i;
    EXPECT_EQ(Cursor(t), *c.firstLine ? "1 0 1" : "1 0 0") << c.how;
    EXPECT_TRUE(Sane(t)) << c.how;
  }
}

// A setting the reader does not understand: one line naming it, the value
// and what it takes, exit code 1, and the screen as it was.
TEST(ReaderSettings, AValueNotUnderstoodIsNamedBeforeTheScreenIsTouched) {
  struct Case {
    const char* setting;
    const char* message;
  } cases[] = {
      {"READER_ADAPTER=EGA2", "reader: READER_ADAPTER=EGA2 is not understood: it takes vga, ega, cga or mono"},
      {"READER_ROWS=44", "reader: READER_ROWS=44 is not understood: it takes fit, 25, 43 or 50"},
      {"READER_EMS=lots", "reader: READER_EMS=lots is not understood: it takes a number of KB, 0 for no expanded memory"},
      {"READER_MOUSE=on", "reader: READER_MOUSE=on is not understood: it takes 0 or 1"},
      {"READER_DRIVE_C=/no/such/folder", "reader: READER_DRIVE_C=/no/such/folder is not understood: it takes a folder"},
      {"READER_LINE=top", "reader: READER_LINE=top is not understood: it takes a line number from 1 to 16800"},
  };
  for (const Case& c : cases) {
    TmuxSession t("echo BEFORE; " + testsupport::ShellQuote(testsupport::BinPath("reader")), 100, 25, {c.setting});
    EXPECT_EQ(t.WaitExit(), 1) << c.setting;
    std::vector<std::string> lines = t.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "BEFORE") << c.setting;
    EXPECT_EQ(lines[1], c.message);
    EXPECT_EQ(lines.size() > 2 ? lines[2] : "", "") << c.setting;
  }
  // Names in any case are understood.
  TmuxSession t(testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                {"READER_ADAPTER=Mono", "READER_ROWS=FIT"});
  EXPECT_TRUE(t.WaitFor("Q to quit")) << t.Capture();
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

// A terminal that cannot place the cursor is refused at once with a reason.
TEST_F(ReaderEnds, ATerminalWithoutCursorAddressingIsRefused) {
  auto s = Start("dumb");
  TmuxSession& t = *s;
  EXPECT_EQ(t.WaitExit(), 1);
  EXPECT_TRUE(t.WaitFor("reader: the terminal cannot place the cursor (check TERM)")) << t.Capture();
  EXPECT_TRUE(Sane(t));
}

// A crash still gives the terminal back: cooked mode, the shell's screen.
TEST_F(ReaderEnds, AFatalSignalGivesTheTerminalBack) {
  for (int number : {SIGABRT, SIGSEGV}) {
    auto s = Start("tmux-256color");
    TmuxSession& t = *s;
    ASSERT_TRUE(t.WaitFor("L023"));
    pid_t pid = ReaderPid(t);
    ASSERT_GT(pid, 0);
    kill(pid, number);
    EXPECT_EQ(t.WaitExit(), 128 + number);
    EXPECT_TRUE(Sane(t)) << "signal " << number;
    EXPECT_EQ(t.Tmux("display-message -p -t 0 '#{alternate_on}'").substr(0, 1), "0");
    EXPECT_EQ(t.Tmux("display-message -p -t 0 '#{cursor_flag}'").substr(0, 1), "1");
  }
}

// A program run without a pause: the reader's screen comes back whole, with
// nothing of the program's output left in its blank cells.
TEST(ReaderAfterAProgram, NoPauseLeavesNothingOfTheProgramsOutput) {
  char tmpl[] = "/tmp/reviewe2eXXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  viewertest::TestIssue issue;
  issue.Title = "Programs";
  issue.Sections = {{"Only", 1}};
  issue.Lines = {"Before the program", "[X -P:linedemo]Run the demo", "After the program"};
  std::vector<uint8_t> bytes(document::kImageSize);
  issue.WriteTo(bytes.data());
  std::ofstream(dir + "/issue.img", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  {
    TmuxSession t(testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                  {"READER_ISSUE=" + dir + "/issue.img"}, dir);
    ASSERT_TRUE(t.WaitFor("Run the demo"));
    t.SendKeys("x");  // the one program in view starts at once
    ASSERT_TRUE(t.WaitFor("Enter number of lines")) << t.Capture();
    t.Type("none");  // the demo answers and ends at once
    t.SendKeys("Enter");
    // Back in the reader: its status row where the demo's question was.
    ASSERT_TRUE(t.WaitUntil(
        [&] {
          std::string now = t.Capture();
          return now.find("<Q>uit") != std::string::npos && now.find("Enter number of lines") == std::string::npos;
        },
        "reader's screen after the program", 10000));
    t.Sync();
    const std::string screen = t.Capture();
    EXPECT_EQ(screen.find("not a valid number"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Suggestions"), std::string::npos) << screen;
    EXPECT_NE(screen.find("After the program"), std::string::npos) << screen;
    t.SendKeys("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
  std::system(("rm -rf " + testsupport::ShellQuote(dir)).c_str());
}

}  // namespace
