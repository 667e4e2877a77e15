// TERM as a user's machine gives it: names this machine's terminfo lacks are
// drawn with the built-in description of their family, cell for cell as the
// real entry draws, and said once the screen is given back; dumb, an empty
// and a missing TERM are refused.  The user's own entries are kept out of
// reach (TERMINFO, HOME and TERMINFO_DIRS name an empty folder).
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sgr.h"
#include "tmux.h"

using testsupport::BinPath;
using testsupport::ShellQuote;
using testsupport::TmuxSession;

namespace {

// The glyphs that are not blank, each with its colours and rendition, row by
// row: what a user sees, whatever the sequences that drew it.
std::string VisibleCells(const std::string& capture) {
  std::string out;
  testsupport::Pen pen;
  for (size_t at = 0; at <= capture.size();) {
    size_t nl = capture.find('\n', at);
    std::string line = capture.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
    for (const testsupport::Cell& c : testsupport::CellsOfRow(line, pen))
      if (c.Glyph != " ")
        out += c.Glyph + "(" + std::to_string(c.Fg) + "," + std::to_string(c.Bg) + (c.Bold ? "b" : "") +
               (c.Blink ? "k" : "") + (c.Reverse ? "r" : "") + (c.Underline ? "u" : "") + ")";
    if (nl == std::string::npos) break;
    out += '\n';
    at = nl + 1;
  }
  return out;
}

class TerminalNames : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/termnamesXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    empty_ = tmpl;
  }
  void TearDown() override { rmdir(empty_.c_str()); }

  std::vector<std::string> NoEntries(const std::string& term) {
    return {"TERMINFO=" + empty_, "TERMINFO_DIRS=" + empty_, "HOME=" + empty_, "COLORTERM=", "TERM=" + term};
  }
  bool InDatabase(const std::string& term) {
    return std::system(("infocmp " + ShellQuote(term) + " >/dev/null 2>&1").c_str()) == 0;
  }
  // termprobe's tables of every character and attribute, as tmux holds them.
  std::string Tables(const std::vector<std::string>& env) {
    TmuxSession t(ShellQuote(BinPath("termprobe")), 80, 25, env);
    if (!t.WaitFor("END-OF-ROW")) return "no screen";
    t.Sync();
    std::string screen = t.Capture(true);
    t.SendKeys("F12");
    EXPECT_EQ(t.WaitExit(), 0);
    return screen;
  }

  std::string empty_;
};

TEST_F(TerminalNames, UnknownNamesDrawAsTheirFamilysRealEntry) {
  struct Case {
    const char* term;
    const char* drawnAs;  // the real entry to compare with
    bool sameSequences;   // every cell as tmux holds it, blanks included
  } cases[] = {
      {"xterm-kitty", "xterm-256color", true},
      {"alacritty", "xterm-256color", true},
      {"screen-nosuchkind", "screen-256color", true},
      {"linux-nosuchkind", "linux", true},
      // vt100 with the 8 ANSI colours shows what xterm's 8 colours show (it
      // clears to the terminal's own background, not erasing in colour).
      {"nosuchterminal", "xterm", false},
  };
  for (const Case& c : cases) {
    if (InDatabase(c.term)) {
      // This machine knows it (ncurses-term): its entry wins, nothing to see.
      std::printf("%s is in this machine's terminfo: not tried\n", c.term);
      continue;
    }
    std::string real = Tables({std::string("TERM=") + c.drawnAs});
    std::string builtIn = Tables(NoEntries(c.term));
    EXPECT_NE(real.find("END-OF-ROW"), std::string::npos) << real;
    EXPECT_EQ(VisibleCells(builtIn), VisibleCells(real)) << c.term;
    if (c.sameSequences) {
      EXPECT_EQ(builtIn, real) << c.term;
    }
  }
}

TEST_F(TerminalNames, TheStandInIsSaidAfterTheScreenIsGivenBack) {
  struct Case {
    const char* term;
    const char* line;
  } cases[] = {
      {"xterm-kitty", "reader: TERM=xterm-kitty is not in this machine's terminal database; drawn as xterm-256color"},
      {"nosuchterminal", "reader: TERM=nosuchterminal is not in this machine's terminal database; drawn as vt100 with 8 colours"},
  };
  // Ended by Q, and by SIGTERM, whose handler gives the terminal back.
  const std::string pidFile = std::filesystem::temp_directory_path() / ("standin-" + std::to_string(getpid()));
  for (const Case& c : cases) {
    if (InDatabase(c.term)) continue;  // known here (ncurses-term): no stand-in
    for (bool byQ : {true, false}) {
      SCOPED_TRACE(std::string(c.term) + (byQ ? ", Q" : ", SIGTERM"));
      std::remove(pidFile.c_str());
      TmuxSession t("sh -c " + ShellQuote("echo $$ > " + ShellQuote(pidFile) + "; exec " +
                                          ShellQuote(BinPath("reader")) + " 2>&1"),
                    120, 25, NoEntries(c.term));
      // The shipped issue opens on its section menu.
      ASSERT_TRUE(t.WaitFor("Q to quit")) << t.Capture();
      EXPECT_EQ(t.Capture().find("not in this machine's"), std::string::npos) << "said while the screen is the reader's";
      t.Sync();
      if (byQ) {
        t.Type("q");
      } else {
        pid_t reader = 0;
        std::ifstream(pidFile) >> reader;
        ASSERT_GT(reader, 0);
        ASSERT_EQ(kill(reader, SIGTERM), 0);
      }
      ASSERT_EQ(t.WaitExit(), byQ ? 0 : 128 + SIGTERM) << t.Capture();
      std::vector<std::string> lines = t.Lines();
      ASSERT_FALSE(lines.empty());
      EXPECT_EQ(lines[0], c.line) << t.Capture();
      // After a signal the session's shell says how the reader ended.
      EXPECT_TRUE(lines.size() < 2 || lines[1].empty() || (!byQ && lines[1] == "Terminated"))
          << "one line only:\n" << t.Capture();
    }
  }
  std::remove(pidFile.c_str());
}

TEST_F(TerminalNames, DumbEmptyAndMissingAreRefused) {
  struct Case {
    const char* how;
    const char* line;
  } cases[] = {
      {"TERM=dumb", "reader: unknown terminal type (check TERM)"},
      {"TERM=", "reader: unknown terminal type (check TERM)"},
      {"-u TERM", "reader: unknown terminal type (check TERM)"},
  };
  for (const Case& c : cases) {
    TmuxSession t("env " + std::string(c.how) + " " + ShellQuote(BinPath("reader")) + " 2>&1", 80, 25,
                  {"TERMINFO=" + empty_, "TERMINFO_DIRS=" + empty_, "HOME=" + empty_});
    EXPECT_EQ(t.WaitExit(), 1) << c.how;
    std::vector<std::string> lines = t.Lines();
    ASSERT_FALSE(lines.empty()) << c.how;
    // dumb is in this machine's database (it cannot place the cursor).
    if (std::string(c.how) == "TERM=dumb" && InDatabase("dumb"))
      EXPECT_EQ(lines[0], "reader: the terminal cannot place the cursor (check TERM)");
    else
      EXPECT_EQ(lines[0], c.line) << c.how;
  }
}

}  // namespace
