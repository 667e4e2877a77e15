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

}  // namespace
