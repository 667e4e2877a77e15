// The terminal session the end-to-end tests drive programs in: its waits
// end on their condition, and fail with the screen when it does not come.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tmux.h"

namespace {

using testsupport::TmuxSession;

TEST(TmuxSession, WaitsEndOnTheirConditionOrFailWithTheScreen) {
  TmuxSession t("printf 'first row\\nsecond row'; read line; printf '\\033[2J\\033[5;10Hmoved'; read line; (exit 7)",
                40, 10);
  EXPECT_TRUE(t.WaitRow(2, "second row"));
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(t.WaitRow(1, "second row", 200)),
                          "no \"second row\" on row 1 after 200 ms; the screen:\nfirst row\nsecond row");
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(t.WaitFor("never shown", 200)), "first row\nsecond row");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(t.WaitExit(200), -1), "no end of the program after 200 ms");
  t.SendKeys("Enter");
  EXPECT_TRUE(t.WaitGone("first row"));
  EXPECT_TRUE(t.WaitCursor("1 14 4"));
  EXPECT_TRUE(t.Sync());
  EXPECT_EQ(t.Row(5), "         moved");
  t.SendKeys("Enter");
  EXPECT_EQ(t.WaitExit(), 7);
}

}  // namespace
