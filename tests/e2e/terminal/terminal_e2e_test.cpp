// The terminal display as a user meets it: a program on it in tmux, keys
// typed with send-keys, the screen and its colours read back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "sgr.h"
#include "tmux.h"

using testsupport::BinPath;
using testsupport::TmuxSession;

namespace {

// Runs termprobe in tmux and checks what the terminal shows, which codes the keys arrive as, and
// how the terminal is left when the program ends. The probe draws a table of characters, one of
// attributes, and a history of the keys it read with their count; END-OF-ROW on the screen tells a
// test that it can go on. Row and Lines read the text back, CellsOfRow the colours, and Sane the
// line settings after an end. Probe adds args unquoted, so they bring their own leading space, as
// in " 203".
std::string Probe(const std::string& args = "") { return testsupport::ShellQuote(BinPath("termprobe")) + args; }

using testsupport::Cell;

// Encodes a code point below 0x10000 in one to three bytes, which covers code page 437. U+2592,
// for example, takes the last branch and gives E2 96 92.
std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += char(cp);
  } else if (cp < 0x800) {
    s += char(0xC0 | (cp >> 6));
    s += char(0x80 | (cp & 0x3F));
  } else {
    s += char(0xE0 | (cp >> 12));
    s += char(0x80 | ((cp >> 6) & 0x3F));
    s += char(0x80 | (cp & 0x3F));
  }
  return s;
}

// Counts rows from 0, unlike TmuxSession::Row, which counts from 1. A row past the captured lines
// gives an empty string.
std::string Row(TmuxSession& t, int row) {
  std::vector<std::string> lines = t.Lines();
  return row < int(lines.size()) ? lines[size_t(row)] : "";
}

// stty -a prints a setting that is off with a dash in front, so the blank before icanon and echo
// matches only when they are on; the blank after echo keeps echoe and echok from matching.
bool Sane(TmuxSession& t) {
  std::string stty = t.TtyCommand("stty -a");
  return stty.find(" icanon") != std::string::npos && stty.find(" echo ") != std::string::npos &&
         stty.find("-icanon") == std::string::npos;
}

}  // namespace

TEST(TerminalDisplay, ShowsEveryCharacterAsItsGlyph) {
  TmuxSession t(Probe(), 80, 25);
  ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
  std::vector<std::string> lines = t.Lines();
  ASSERT_GE(lines.size(), 5u);
  for (int row = 0; row < 4; ++row) {
    std::string expected;
    for (int i = row * 64; i < row * 64 + 64; ++i)
      expected += (i == 0 || i == 255) ? std::string(" ") : Utf8(platform::kCp437ToUnicode[i]);
    // Table row n lies on screen line n + 1. Trailing blanks come off both sides, as a capture
    // drops them; code 255 at the end of the last row goes with them.
    std::string got = lines[size_t(row + 1)];
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    while (!got.empty() && got.back() == ' ') got.pop_back();
    EXPECT_EQ(got, expected) << "row of characters " << row * 64 << "-" << row * 64 + 63;
  }
}

TEST(TerminalDisplay, ShowsEveryAttributeAsItsColours) {
  TmuxSession t(Probe(), 80, 25);
  ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
  std::vector<std::string> lines = t.Lines(true);
  ASSERT_GE(lines.size(), 21u);
  std::vector<std::vector<Cell>> rows;
  // One pen serves all rows from the top down, because a captured row can go on in the colours of
  // the row before it.
  Cell pen;
  for (const std::string& line : lines) rows.push_back(testsupport::CellsOfRow(line, pen));
  // The index is the PC colour, the value the ANSI one: bits 0 and 2 change places and 8 still
  // means bright, so 1 becomes 4 and 14 becomes 11.
  const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int a = 0; a < 256; ++a) {
    const std::vector<Cell>& cells = rows[size_t(5 + a / 16)];
    ASSERT_GT(cells.size(), size_t(a % 16)) << "attribute " << a;
    const Cell& c = cells[size_t(a % 16)];
    EXPECT_EQ(c.Glyph, "x");
    EXPECT_EQ(c.Fg, ansi[a & 15]) << "foreground of attribute " << std::hex << a;
    EXPECT_EQ(c.Bg, ansi[a >> 4]) << "background of attribute " << std::hex << a;
    // Bit 7 selects a bright background here, not blinking text.
    EXPECT_FALSE(c.Blink) << "attribute " << std::hex << a;
  }
}

TEST(TerminalDisplay, EightColourTerminalShowsBrightAsBoldOnDarkBackgrounds) {
  TmuxSession t(Probe(), 80, 25, {"TERM=xterm"});
  ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
  std::vector<std::string> lines = t.Lines(true);
  ASSERT_GE(lines.size(), 21u);
  Cell pen;
  std::vector<std::vector<Cell>> rows;
  for (const std::string& line : lines) rows.push_back(testsupport::CellsOfRow(line, pen));
  // With 8 colours a bright foreground becomes its dark colour in bold, and a bright background
  // just its dark colour: 0x9E is 3 in bold on 4. In 0xC4 both come down to 1, without bold
  // because its foreground is dark.
  struct Case {
    int attr, fg, bg;
    bool bold;
  } cases[] = {{0x1F, 7, 4, true}, {0x17, 7, 4, false}, {0x9E, 3, 4, true}, {0xC4, 1, 1, false}, {0x70, 0, 7, false}};
  for (const Case& c : cases) {
    const Cell& cell = rows[size_t(5 + c.attr / 16)][size_t(c.attr % 16)];
    EXPECT_EQ(cell.Fg, c.fg) << std::hex << c.attr;
    EXPECT_EQ(cell.Bg, c.bg) << std::hex << c.attr;
    EXPECT_EQ(cell.Bold, c.bold) << std::hex << c.attr;
  }
}

TEST(TerminalDisplay, CursorShownAtItsPlaceUnlessItsShapeHidesIt) {
  TmuxSession t(Probe(), 80, 25);
  ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
  EXPECT_EQ(t.Cursor(), "1 0 23");
  t.Type("h");
  // The newline keeps #1 from matching a longer count such as #12.
  ASSERT_TRUE(t.WaitFor("#1\n"));
  EXPECT_TRUE(t.WaitPane("cursor_flag", "0"));
  t.Type("h");
  ASSERT_TRUE(t.WaitFor("#2\n"));
  EXPECT_TRUE(t.WaitCursor("1 0 23"));
}

TEST(TerminalDisplay, KeysArriveAsThePcsCodes) {
  TmuxSession t(Probe(), 80, 25);
  ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
  struct Key {
    std::string name;  // tmux key name, or text after "-l "
    std::string code;  // scan code and character as the probe shows them
  };
  std::vector<Key> keys = {
      {"Enter", "1C 0D"},   {"BSpace", "0E 08"},  {"Tab", "0F 09"},     {"BTab", "0F 00"},
      {"-l a", "1E 61"},    {"-l Z", "2C 5A"},    {"-l 7", "08 37"},    {"Space", "39 20"},
      {"Up", "48 00"},      {"Down", "50 00"},    {"Left", "4B 00"},    {"Right", "4D 00"},
      {"PPage", "49 00"},   {"NPage", "51 00"},   {"Home", "47 00"},    {"End", "4F 00"},
      {"IC", "52 00"},      {"DC", "53 00"},      {"C-Left", "73 00"},  {"C-Right", "74 00"},
      {"C-PPage", "84 00"}, {"C-NPage", "76 00"}, {"C-Home", "77 00"},  {"C-End", "75 00"},
  };
  // Each group is ten codes in a row for F1 to F10: 3B-44 plain, 54-5D with Shift, 5E-67 with
  // Ctrl, 68-71 with Alt.
  for (int i = 0; i < 10; ++i) {
    char code[8];
    std::string f = "F" + std::to_string(i + 1);
    snprintf(code, sizeof code, "%02X 00", 0x3B + i);
    keys.push_back({f, code});
    snprintf(code, sizeof code, "%02X 00", 0x54 + i);
    keys.push_back({"S-" + f, code});
    snprintf(code, sizeof code, "%02X 00", 0x5E + i);
    keys.push_back({"C-" + f, code});
    snprintf(code, sizeof code, "%02X 00", 0x68 + i);
    keys.push_back({"M-" + f, code});
  }
  const char* letters = "qwertyuiopasdfghjklzxcvbnm";
  // Alt with a letter gives that key's scan code and no character. The codes run along the
  // keyboard's three letter rows, with gaps between rows, so their order must match letters.
  const int letterScans[26] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1E, 0x1F, 0x20,
                               0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};
  for (int i = 0; i < 26; ++i) {
    char code[8];
    snprintf(code, sizeof code, "%02X 00", letterScans[i]);
    keys.push_back({std::string("M-") + letters[i], code});
  }
  for (int d = 0; d < 10; ++d) {
    char code[8];
    // Alt with 1 to 9 gives 78 to 80, and 0 follows at 81, as it stands after 9 on the keyboard.
    snprintf(code, sizeof code, "%02X 00", d == 0 ? 0x81 : 0x78 + d - 1);
    keys.push_back({"M-" + std::to_string(d), code});
  }

  // A dozen keys a time; the probe shows the last 13 and how many it read.
  int count = 0;
  for (size_t at = 0; at < keys.size(); at += 12) {
    size_t end = std::min(keys.size(), at + 12);
    for (size_t k = at; k < end; ++k) t.SendKeys(keys[k].name);
    count += int(end - at);
    // The count shows that the whole batch has arrived before the history is read. The 100 keys
    // make eight batches of 12 and one of 4.
    ASSERT_TRUE(t.WaitFor("#" + std::to_string(count) + "\n")) << "after " << keys[end - 1].name << "\n" << t.Capture();
    std::string history = Row(t, 22);
    std::string expected;
    for (size_t k = at; k < end; ++k) expected += keys[k].code + " ";
    expected.pop_back();  // the capture drops trailing blanks
    EXPECT_NE(history.find(expected), std::string::npos)
        << "keys " << keys[at].name << " .. " << keys[end - 1].name << "\nshown: " << history;
  }

  // Esc on its own, told from the start of a sequence by the delay.
  t.SendKeys("Escape");
  ASSERT_TRUE(t.WaitFor("#" + std::to_string(++count) + "\n"));
  std::string history = Row(t, 22);
  ASSERT_GE(history.size(), 5u);
  EXPECT_EQ(history.substr(history.size() - 5), "01 1B");
}

TEST(TerminalDisplay, CtrlCEndsWith255AndGivesTheTerminalBack) {
  TmuxSession t(Probe(), 80, 25);
  ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
  t.SendKeys("C-c");
  EXPECT_EQ(t.WaitExit(), 255);
  // The ^C stays readable after the terminal is given back.
  EXPECT_TRUE(t.WaitFor("^C"));
  EXPECT_TRUE(Sane(t));
}

TEST(TerminalDisplay, OrdinaryEndsGiveTheTerminalBack) {
  for (int code : {0, 203}) {
    TmuxSession t(Probe(" " + std::to_string(code)), 80, 25);
    ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
    t.SendKeys("F12");
    EXPECT_EQ(t.WaitExit(), code);
    // The screen the program showed went with it; the end left nothing behind.
    EXPECT_EQ(t.Capture().find("TERMPROBE"), std::string::npos) << t.Capture();
    EXPECT_TRUE(Sane(t)) << "exit code " << code;
  }
}

TEST(TerminalDisplay, SigtermGivesTheTerminalBack) {
  std::string pidFile = "/tmp/termprobe_pid_" + std::to_string(getpid());
  TmuxSession p(Probe(), 80, 25, {"TERMPROBE_PID=" + pidFile});
  ASSERT_TRUE(p.WaitFor("END-OF-ROW"));
  int pid = 0;
  std::ifstream(pidFile) >> pid;
  std::remove(pidFile.c_str());
  // With a pid of 0, kill would signal the test's own process group.
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(p.WaitExit(), 128 + SIGTERM);
  EXPECT_TRUE(Sane(p));
}

TEST(TerminalDisplay, SmallTerminalShowsANoticeAndRedrawsOnGrowing) {
  TmuxSession t(Probe(), 60, 20, {"READER_ROWS=25"});
  ASSERT_TRUE(t.WaitFor("needs 80 x 25"));
  EXPECT_TRUE(t.WaitFor("TERMPROBE"));  // the part that fits
  t.Tmux("resize-window -t 0 -x 90 -y 30");
  ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
  EXPECT_EQ(t.Capture().find("needs 80 x 25"), std::string::npos);
  // The rows once hidden below the edge are there too.
  EXPECT_EQ(Row(t, 20).substr(0, 16), std::string(16, 'x'));
  t.SendKeys("Up");
  EXPECT_TRUE(t.WaitFor("48 00"));
}

TEST(TerminalDisplay, NotATerminalEndsWithCode1) {
  // The probe's three streams go to /dev/null, so the exit code echoed by the inner shell is the
  // only output.
  std::string rc = testsupport::RunCapture("sh -c " + testsupport::ShellQuote(Probe() + " </dev/null >/dev/null 2>&1; echo $?"));
  EXPECT_EQ(rc, "1\n");
  std::string message = testsupport::RunCapture(Probe() + " </dev/null 2>&1");
  EXPECT_NE(message.find("terminal"), std::string::npos) << message;
}

TEST(TerminalDisplay, ChildOutputStaysUntilTheProgramRedraws) {
  TmuxSession t(Probe(), 80, 25);
  ASSERT_TRUE(t.WaitFor("END-OF-ROW"));
  t.SendKeys("F11");
  ASSERT_TRUE(t.WaitFor("BACK-FROM-CHILD"));
  // Only the change went out: the child's words and the old screen are there.
  std::string screen = t.Capture();
  EXPECT_NE(screen.find("CHILD-SAID-HELLO"), std::string::npos) << screen;
  EXPECT_NE(screen.find("CHILD-HAS-COOKED-TTY"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TERMPROBE"), std::string::npos) << screen;
  EXPECT_EQ(Row(t, 20).find("BACK-FROM-CHILD"), 40u) << screen;
  EXPECT_EQ(Row(t, 8).find("CHILD-SAID-HELLO"), 30u) << screen;
  // The next change repaints everything.
  t.SendKeys("Down");
  ASSERT_TRUE(t.WaitFor("50 00"));
  // The key's code can show before the repaint is complete, so the sync comes before the capture
  // that must lack the child's words.
  t.Sync();
  screen = t.Capture();
  EXPECT_EQ(screen.find("CHILD-SAID-HELLO"), std::string::npos) << screen;
  EXPECT_NE(screen.find("BACK-FROM-CHILD"), std::string::npos) << screen;
  // Keys still come in raw.
  t.SendKeys("C-c");
  EXPECT_EQ(t.WaitExit(), 255);
}
