// What the reader sends its terminal as the user moves through the built-in
// issue: the screen each small update leaves equals a full repaint, a line
// down is one small write, and waiting for a key costs nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sgr.h"
#include "tmux.h"

namespace {

using testsupport::TmuxSession;

std::unique_ptr<TmuxSession> StartReader(const std::string& term, const std::string& dir = "") {
  auto t = std::make_unique<TmuxSession>(testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                                         std::vector<std::string>{"TERM=" + term, "READER_ROWS=25"}, dir);
  return t;
}

// Into the first section, its text on screen.
void OpenFirstSection(TmuxSession& t) {
  ASSERT_TRUE(t.WaitFor("Q to quit")) << t.Capture();
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor("<Q>uit"));
  t.Sync();
}

// The screen as a user sees it, one line per row: each cell's glyph and
// background, and for a cell that is not blank its foreground, bold and
// blink too (a blank shows no foreground; erasing leaves the default one).
// Blanks at the end of a row are left out: tmux reports the cells that an
// erase coloured as if they had never been written.
std::string Seen(const std::string& capture) {
  testsupport::Pen pen;
  std::string out;
  std::vector<std::pair<bool, std::string>> row;  // (blank, cell)
  for (size_t i = 0; i < capture.size();) {
    char c = capture[i];
    if (c == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = capture.find_first_of("ABCDEFGHJKm", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') testsupport::ApplySgr(capture.substr(i + 2, end - i - 2), pen);
      i = end + 1;
      continue;
    }
    if (c == '\n') {
      while (!row.empty() && row.back().first) row.pop_back();
      for (const auto& cell : row) out += cell.second;
      out += '\n';
      row.clear();
      ++i;
      continue;
    }
    size_t len = 1;
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0xF0) len = 4;
    else if (u >= 0xE0) len = 3;
    else if (u >= 0xC0) len = 2;
    std::string glyph = capture.substr(i, len);
    i += len;
    std::string cell = glyph + "/" + std::to_string(pen.Bg);
    if (glyph != " ") cell += "/" + std::to_string(pen.Fg) + (pen.Bold ? "b" : "") + (pen.Blink ? "k" : "");
    cell += std::string(pen.Reverse ? "r" : "") + (pen.Underline ? "u" : "") + " ";
    row.emplace_back(glyph == " " && !pen.Reverse && !pen.Underline, cell);
  }
  for (const auto& cell : row) out += cell.second;
  return out;
}

// The first row where two screens differ, both ways.
std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string p, q;
  for (int row = 0; std::getline(x, p) && std::getline(y, q); ++row)
    if (p != q) return "row " + std::to_string(row) + ":\n" + p + "\n" + q;
  return "";
}

// The screen once the reader has drawn all of it afresh: a row fewer makes
// it show the size notice, the row back a whole screen from a cleared one.
std::string Repainted(TmuxSession& t) {
  t.Tmux("resize-window -t 0 -x 80 -y 24");
  EXPECT_TRUE(t.WaitFor("needs 80 x 25"));
  t.Tmux("resize-window -t 0 -x 80 -y 25");
  EXPECT_TRUE(t.WaitGone("needs 80 x 25"));
  t.Sync();
  return Seen(t.Capture(true));
}

// Types keys that each change the screen, each once the one before is shown.
void TypeAndWait(TmuxSession& t, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    const std::string before = t.Capture(true);
    t.SendKeys(k);
    EXPECT_TRUE(t.WaitUntil([&] { return t.Capture(true) != before; }, "change after " + k));
    t.Sync();
  }
}

std::string ReaderPid(TmuxSession& t) {
  std::string shell = t.Tmux("display-message -p -t 0 '#{pane_pid}'");
  std::string pid = testsupport::RunCapture("pgrep -x -P " + shell.substr(0, shell.find('\n')) + " reader");
  return pid.substr(0, pid.find('\n'));
}

}  // namespace

class ReaderUpdatesOn : public ::testing::TestWithParam<const char*> {};

TEST_P(ReaderUpdatesOn, SmallUpdatesLeaveTheScreenAFullRepaintShows) {
  const char* term = GetParam();
  auto s = StartReader(term);
  TmuxSession& t = *s;
  OpenFirstSection(t);
  // Each step changes the screen.
  const std::vector<std::vector<std::string>> steps = {
      {"Down", "Down", "Down"}, {"NPage", "Up", "Up"}, {"End", "PPage", "Down"}, {"Home", "Right"}, {"f"}};
  for (const auto& keys : steps) {
    TypeAndWait(t, keys);
    std::string small = Seen(t.Capture(true));
    std::string full = Repainted(t);
    EXPECT_EQ(small, full) << term << " after " << keys[0] << "\n" << FirstDifference(small, full);
  }
  TypeAndWait(t, {"Escape"});  // the find prompt goes
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0) << term;
}

// Terminals with and without erasing in the background colour, with 16
// colours, 8, and no alternate screen.
INSTANTIATE_TEST_SUITE_P(Terminals, ReaderUpdatesOn,
                         ::testing::Values("tmux-256color", "xterm-256color", "xterm", "linux"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(ReaderUpdates, ALineDownIsOneScrollAndTheNewLine) {
  auto s = StartReader("xterm-256color");
  TmuxSession& t = *s;
  OpenFirstSection(t);
  const std::string out = t.Dir() + "/out";
  for (int i = 0; i < 6; ++i) {
    std::remove((out + ".done").c_str());
    t.Tmux("pipe-pane -o -t 0 'cat > " + out + "; touch " + out + ".done'");
    const std::string before = t.Capture(true);
    t.SendKeys("Down");
    ASSERT_TRUE(t.WaitUntil([&] { return t.Capture(true) != before; }, "line down"));
    t.Sync();
    t.Tmux("pipe-pane -t 0");  // closes the pipe: cat ends
    ASSERT_TRUE(t.WaitUntil([&] { return access((out + ".done").c_str(), F_OK) == 0; }, "end of the copy"));
    std::string bytes = testsupport::RunCapture("cat " + testsupport::ShellQuote(out));
    bytes = bytes.substr(0, bytes.find("\x1b]2;sync-"));  // the test's own mark behind the update
    EXPECT_GT(bytes.size(), 0u) << "Down " << i;
    EXPECT_LE(bytes.size(), 110u) << "Down " << i << ": " << bytes;
    // No reset of the rendition at the end of an update.
    EXPECT_EQ(bytes.find("\x1b(B\x1b[m"), std::string::npos) << bytes;
  }
}

TEST(ReaderUpdates, WaitingForAKeyNeverWakes) {
  auto s = StartReader("tmux-256color");
  TmuxSession& t = *s;
  OpenFirstSection(t);
  std::string pid = ReaderPid(t);
  ASSERT_FALSE(pid.empty());
  auto switches = [&] {
    return testsupport::RunCapture("grep ctxt_switches /proc/" + pid + "/status");
  };
  // Its screen is out (OpenFirstSection), so next it goes to sleep in its wait.
  ASSERT_TRUE(t.WaitUntil(
      [&] {
        std::string stat = testsupport::RunCapture("cat /proc/" + pid + "/stat");
        size_t paren = stat.rfind(')');
        return paren != std::string::npos && stat.compare(paren, 3, ") S") == 0;
      },
      "reader asleep"));
  std::string before = switches();
  ASSERT_FALSE(before.empty());
  // Watched this long, a process that wakes even ten times a second would
  // have switched.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(switches(), before);
  t.SendKeys("Down");
  EXPECT_TRUE(t.WaitUntil([&] { return switches() != before; }, "switch on a key"));  // there is work
}
