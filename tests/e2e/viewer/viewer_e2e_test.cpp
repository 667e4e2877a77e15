// The real reader in a real terminal: an issue written by the test, keys
// typed into tmux, the screen read back.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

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
  // Row r (1-based) of the screen as text.
  static std::string RowOf(TmuxSession& s, int r) {
    auto lines = s.Lines();
    return r <= int(lines.size()) ? lines[size_t(r - 1)] : "";
  }
  // Waits until row r holds text.
  static bool WaitRow(TmuxSession& s, int r, const std::string& text, int timeoutMs = 3000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      if (RowOf(s, r).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < end);
    return false;
  }

  std::string dir_, issue_;
};

TEST_P(ReaderE2E, ReadingAnIssue) {
  const int rows = GetParam(), page = rows - 3;
  auto s = Start();
  TmuxSession& t = *s;

  // The menu comes first: heading, names, help on the last row.
  ASSERT_TRUE(t.WaitFor("Select with arrow keys, Enter to accept, Esc to cancel, Q to quit"));
  EXPECT_NE(RowOf(t, 2).find("E2E Heading"), std::string::npos);
  EXPECT_NE(t.Capture().find("Middle"), std::string::npos);
  EXPECT_NE(RowOf(t, rows).find("Select with arrow keys"), std::string::npos);

  // Esc: the first page with both bars.
  t.SendKeys("Escape");
  ASSERT_TRUE(WaitRow(t, 2, "        Line 001"));
  EXPECT_EQ(RowOf(t, 1).substr(0, 9), "E2E Issue");
  EXPECT_NE(RowOf(t, 1).find("\u00a7-Intro "), std::string::npos);
  EXPECT_NE(RowOf(t, 1).find(" <I>nfo, <M>enu"), std::string::npos);
  const std::string last = viewertest::LineLabel(page + 1).substr(1);
  EXPECT_NE(RowOf(t, rows).find(" L:   " + std::to_string(page + 1)), std::string::npos)
      << RowOf(t, rows);
  EXPECT_NE(RowOf(t, rows).find("<Q>uit"), std::string::npos);
  EXPECT_NE(RowOf(t, rows - 1).find("Line " + last), std::string::npos);

  // Paging to the end and back.
  t.SendKeys("PageDown");
  ASSERT_TRUE(WaitRow(t, 2, "Line " + viewertest::LineLabel(1 + page).substr(1)));
  t.SendKeys("End");
  ASSERT_TRUE(WaitRow(t, rows - 1, "Line 120"));
  EXPECT_NE(RowOf(t, rows).find("  120 100%"), std::string::npos);
  // The section of the window's first line: 98 on 25 rows, 73 on 50.
  EXPECT_NE(RowOf(t, 1).find(rows == 25 ? "\u00a7-Ending" : "\u00a7-Middle"), std::string::npos);
  t.SendKeys("Home");
  ASSERT_TRUE(WaitRow(t, 2, "        Line 001"));
  t.SendKeys("Down");
  ASSERT_TRUE(WaitRow(t, 2, "        Line 002"));
  t.SendKeys("Up");
  ASSERT_TRUE(WaitRow(t, 2, "        Line 001"));

  // Sideways: the marks, and the long line's tail.
  EXPECT_NE(RowOf(t, 6).find("\u00bb"), std::string::npos);
  t.SendKeys("Right");
  ASSERT_TRUE(WaitRow(t, 2, "\u00ab      Line 001"));
  t.SendKeys("Tab Tab Tab Tab");
  ASSERT_TRUE(WaitRow(t, 6, "TAILEND"));
  t.SendKeys("Left");
  t.SendKeys("C-Left C-Left C-Left C-Left");
  ASSERT_TRUE(WaitRow(t, 2, "        Line 001"));
  EXPECT_EQ(RowOf(t, 2).find("\u00ab"), std::string::npos);

  // Alt-C: same text, other colours.
  t.WaitQuiet(100);
  const std::string before = t.Capture(true), text = t.Capture();
  t.SendKeys("M-c");
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (t.Capture(true) == before && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(t.Capture(true), before);
  EXPECT_EQ(t.Capture(), text);

  // The info box, and gone without a trace after any key.
  t.SendKeys("i");
  ASSERT_TRUE(t.WaitFor("E2E info line"));
  t.SendKeys("Down");
  ASSERT_TRUE(t.WaitFor("Line 001", 3000));
  t.WaitQuiet(100);
  EXPECT_EQ(t.Capture().find("E2E info line"), std::string::npos);
  EXPECT_EQ(t.Capture(), text);

  // Q: exit code 0, a cleared screen, the cursor back, the terminal sane.
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
  t.WaitQuiet(100);
  EXPECT_EQ(t.Capture().find("Line 0"), std::string::npos);
  EXPECT_EQ(t.Tmux("display-message -p -t 0 '#{cursor_flag}'").substr(0, 1), "1");
  const std::string stty = t.TtyCommand("stty -a");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
}

TEST_P(ReaderE2E, MenuChoiceAndQuitFromTheMenu) {
  auto s = Start();
  TmuxSession& t = *s;
  ASSERT_TRUE(t.WaitFor("Select with arrow keys"));
  t.SendKeys("Down Enter");
  ASSERT_TRUE(WaitRow(t, 2, "Line 040"));
  EXPECT_NE(RowOf(t, 1).find("\u00a7-Middle"), std::string::npos);
  t.SendKeys("F10");
  ASSERT_TRUE(t.WaitFor("Select with arrow keys"));
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terminal, ReaderE2E, ::testing::Values(25, 50));

}  // namespace
