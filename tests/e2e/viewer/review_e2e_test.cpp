// The reader's ends as a user meets them on terminals of other kinds.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <string>
#include <vector>

#include "test_issue.h"
#include "tmux.h"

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
  static std::string Cursor(TmuxSession& t) {
    std::string s = t.Tmux("display-message -p -t 0 '#{cursor_flag} #{cursor_x} #{cursor_y}'");
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }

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
  t.WaitQuiet(100);
  EXPECT_EQ(t.Capture().find("L0"), std::string::npos) << t.Capture();
  EXPECT_EQ(t.Capture().find("Ends Issue"), std::string::npos) << t.Capture();
  EXPECT_EQ(Cursor(t), "1 0 0");

  // The bad colour number's message stays where it was written, once.
  auto b = Start("vt100", " 19");
  TmuxSession& u = *b;
  EXPECT_EQ(u.WaitExit(), 0);
  u.WaitQuiet(100);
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
  v.WaitQuiet(100);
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
  t.WaitQuiet(100);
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
    ASSERT_TRUE(t.WaitFor(c.asked)) << c.keys[0] << "\n" << t.Capture();
    t.WaitQuiet();
    t.SendKeys("C-c");
    EXPECT_EQ(t.WaitExit(), 255);
    t.WaitQuiet(100);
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
    int code;
    const char* firstLine;
  } cases[] = {
      {"Ctrl+C", 0, {"C-c"}, 255, "^C"},
      {"Ctrl+C at the quit question", 0, {"Escape", "C-c"}, 255, "^C"},
      {"SIGTERM", SIGTERM, {}, 128 + SIGTERM, ""},
      {"SIGHUP", SIGHUP, {}, 128 + SIGHUP, ""},
      {"SIGINT", SIGINT, {}, 128 + SIGINT, ""},
  };
  for (const Case& c : cases) {
    // The shell's own notice of a signal ("Terminated") is not the reader's.
    TmuxSession t("exec 2>/dev/null; " + testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                  {"READER_ISSUE=" + issue_, "TERM=linux", "READER_ROWS=25"});
    ASSERT_TRUE(t.WaitFor("L023"));
    for (const std::string& k : c.keys) {
      t.SendKeys(k);
      t.WaitQuiet();
    }
    if (c.signal != 0) {
      pid_t pid = ReaderPid(t);
      ASSERT_GT(pid, 0);
      kill(pid, c.signal);
    }
    EXPECT_EQ(t.WaitExit(), c.code) << c.how;
    t.WaitQuiet(100);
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
  };
  for (const Case& c : cases) {
    TmuxSession t("echo BEFORE; " + testsupport::ShellQuote(testsupport::BinPath("reader")), 100, 25, {c.setting});
    EXPECT_EQ(t.WaitExit(), 1) << c.setting;
    t.WaitQuiet(100);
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
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string now;
    do {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      now = t.Capture();
    } while ((now.find("<Q>uit") == std::string::npos ||
              now.find("Enter number of lines") != std::string::npos) &&
             std::chrono::steady_clock::now() < end);
    t.WaitQuiet(150);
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
