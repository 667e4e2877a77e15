// The real reader in tmux, printing to a command that takes nothing: Esc
// still ends the print at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tmux.h"

namespace {

using testsupport::TmuxSession;

TEST(PrintToACommandE2E, EscWhileTheCommandTakesNothing) {
  // sleep never reads: the pipe fills after the first pages of the
  // largest issue, and then every write waits.
  TmuxSession t(testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                {std::string("READER_ISSUE=") + MAG_MAX_IMAGE, "READER_PRINTER=|sleep 8"});
  ASSERT_TRUE(t.WaitFor("Select with arrow keys"));
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor(" L: "));
  t.SendKeys("p Enter w Enter Enter Enter");
  ASSERT_TRUE(t.WaitFor("PRINTING (press Esc to cancel)"));
  t.SendKeys("Escape");
  EXPECT_TRUE(t.WaitFor(" L: ", 2000));
  // And the reader goes on: the next key is its own.
  t.Type("f");
  EXPECT_TRUE(t.WaitFor("Text to find:", 2000));
}

// Keys typed while the printer takes nothing are handled as the print
// handles them: any other key is dropped, Esc behind it still cancels, and
// Ctrl+C ends the reader.
TEST(PrintToACommandE2E, KeysBeforeEscOrCtrlC) {
  struct Case {
    const char* before;  // keys typed first
    const char* end;     // then this
    int exitCode;        // -1: the reader goes on
  } cases[] = {{"Down", "Escape", -1}, {"a", "Escape", -1}, {"Down", "C-c", 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " then " + c.end);
    TmuxSession t(testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                  {std::string("READER_ISSUE=") + MAG_MAX_IMAGE, "READER_PRINTER=|sleep 1000"});
    ASSERT_TRUE(t.WaitFor("Select with arrow keys"));
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitFor(" L: "));
    t.SendKeys("p Enter w Enter Enter Enter");
    ASSERT_TRUE(t.WaitFor("PRINTING (press Esc to cancel)"));
    t.WaitQuiet(300);
    t.SendKeys(c.before);
    t.WaitQuiet(300);
    t.SendKeys(c.end);
    if (c.exitCode >= 0) {
      EXPECT_EQ(t.WaitExit(3000), c.exitCode);
      continue;
    }
    EXPECT_TRUE(t.WaitFor(" L: ", 3000)) << t.Capture();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(3000), 0);
  }
}

}  // namespace
