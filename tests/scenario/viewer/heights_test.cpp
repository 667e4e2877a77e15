// The viewer at any height from 24 to 50 rows, and a change of height while
// it runs (the terminal resized).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/video.h"
#include "document/image.h"
#include "run_reader.h"

namespace viewertest {
namespace {

std::string Label(int line) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "L%03d", line);
  return buf;
}

const std::string kMenuHelp = " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";

TEST(Heights, WindowPagingAndBars) {
  // 200 lines.  R rows: the window is rows 2..R-1, the page step R-3.
  struct Case {
    int Rows;
    const char* Position;  // at the top: last line R-2 and its share of 200
    int PageTop;           // TopLine after one PgDn
    int EndTop;            // after End: 200 on row R-1
  } cases[] = {
      {24, "   22  11%", 22, 179},
      {30, "   28  14%", 28, 173},
      {37, "   35  18%", 35, 166},  // 17.5 rounds up
      {50, "   48  24%", 48, 153},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Rows);
    ReaderRun run(TestIssue::Numbered(200), c.Rows);
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(console::Video->ScreenRows, c.Rows);
    EXPECT_EQ(Row(c.Rows, 1, 14), " L:" + std::string(c.Position) + " ");
    EXPECT_EQ(Row(c.Rows, 74, 79), "<Q>uit");
    EXPECT_TRUE(AttrsAre(c.Rows, 1, 80, 0x70));
    EXPECT_EQ(Row(c.Rows - 1, 9, 12), Label(c.Rows - 2));
    run.Keys({Ext(kPgDn)}).Continue();
    EXPECT_EQ(viewer::Viewer->TopLine, c.PageTop);
    EXPECT_EQ(Row(2, 9, 12), Label(c.PageTop));
    run.Keys({Ext(kEnd)}).Continue();
    EXPECT_EQ(viewer::Viewer->TopLine, c.EndTop);
    EXPECT_EQ(Row(c.Rows - 1, 9, 12), "L200");
    EXPECT_EQ(Row(c.Rows, 1, 14), " L:  200 100% ");
    // The info box keeps its rows 6-20 at every height.
    run.Keys({Key('I')}).Continue();
    EXPECT_EQ(Char(9, 6), 0xDA);
    EXPECT_EQ(Char(71, 20), 0xD9);
    EXPECT_EQ(Row(21, 9, 12), Label(c.EndTop + 19));
  }
}

// 56 sections in three columns of 19, 19 and 18 fill rows 6-24; on 24 rows
// the help line has that row, so the entries move up one.  With three
// headings the bar under them gives its row to the first entries.
TEST(Heights, FullMenuOnTwentyFourRows) {
  struct Case {
    int Rows, Headings, FirstRow;
    bool BottomBar;
  } cases[] = {{24, 3, 5, false}, {24, 2, 5, true}, {25, 3, 6, true}, {30, 3, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rows << " rows, " << c.Headings << " headings");
    TestIssue t = TestIssue::Numbered(200);
    for (int i = 1; i <= 56; ++i) t.Sections.push_back({std::string("S").append(std::to_string(100 + i)), uint16_t(2 * i)});
    for (int k = 1; k <= c.Headings; ++k) t.Headings.push_back("Heading " + std::to_string(k));
    ReaderRun run(t, c.Rows);
    ASSERT_FALSE(run.Run().Ended);
    for (int i = 1; i <= 56; ++i) {
      int column = i <= 19 ? 0 : i <= 38 ? 1 : 2;
      int x = 17 + 24 * column - 2, y = c.FirstRow + (i - 1) % 19;
      EXPECT_EQ(Row(y, x, x + 3), std::string("S").append(std::to_string(100 + i))) << "entry " << i;
    }
    EXPECT_EQ(Row(c.Rows, 7, 73), kMenuHelp);
    for (int k = 1; k <= c.Headings; ++k)
      EXPECT_NE(Row(1 + k).find("Heading " + std::to_string(k)), std::string::npos);
    // The bar under the headings: character 220 in its middle part.
    EXPECT_EQ(Char(40, c.Headings + 2) == 220, c.BottomBar);
  }
}

TEST(Resize, WhileReadingKeepsTheTopLine) {
  ReaderRun run(TestIssue::Numbered(200), 25);
  run.Keys({Ext(kPgDn), Resize(30)});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(console::Video->ScreenRows, 30);
  EXPECT_EQ(viewer::Viewer->TopLine, 23);
  EXPECT_EQ(Row(2, 9, 12), "L023");
  EXPECT_EQ(Row(29, 9, 12), "L050");
  EXPECT_EQ(Row(30, 1, 14), " L:   50  25% ");
  run.Keys({Resize(24), Ext(kDown)}).Continue();
  EXPECT_EQ(console::Video->ScreenRows, 24);
  EXPECT_EQ(viewer::Viewer->TopLine, 24);
  EXPECT_EQ(Row(23, 9, 12), "L045");
  EXPECT_EQ(Row(24, 1, 14), " L:   45  23% ");
  // Below 24 rows or above 50 the height stays.
  run.Keys({Resize(20), Resize(60)}).Continue();
  EXPECT_EQ(console::Video->ScreenRows, 24);
}

// A script that runs out ends the run where it is, so each case types its
// whole story and looks at the end.
TEST(Resize, AnOpenBoxOrPromptStaysAndTheHeightFollows) {
  TestIssue t = TestIssue::Numbered(200);
  t.InfoLines = {"Info"};
  {
    ReaderRun run(t, 25);
    // The blank closes the box (a resize would have closed it and the blank
    // moved a line on); the loop then takes the height.
    run.Keys({Key('I'), Resize(30), Key(' ')});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(console::Video->ScreenRows, 30);
    EXPECT_EQ(viewer::Viewer->TopLine, 1);
    EXPECT_EQ(Row(30, 74, 79), "<Q>uit");
    EXPECT_EQ(Row(6, 9, 12), "L005");
  }
  {
    // The search prompt goes on: text typed after the resize is its answer.
    ReaderRun run(t, 25);
    run.Keys({Key('F'), Resize(24)}).Text("L050").Keys({kEnter, kEnter});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(console::Video->ScreenRows, 24);
    EXPECT_EQ(viewer::Viewer->TopLine, 40);  // the match on row 12
    EXPECT_EQ(Row(12, 9, 12), "L050");
    EXPECT_EQ(Row(24, 74, 79), "<Q>uit");
  }
}

// A resize while a command asks: the question open then keeps its row, the
// next one goes on the bottom row of the new height.
TEST(Resize, TheNextQuestionIsOnTheNewBottomRow) {
  struct Case {
    int Rows;
    uint8_t Command;
    int NewRows;
    const char* Answer;
    const char* Next;  // the next question, from column 1
  } cases[] = {
      {30, 'F', 24, "L150\r", " <G>lobal or <L>ocal search? G"},
      {24, 'F', 30, "L150\r", " <G>lobal or <L>ocal search? G"},
      {30, 'T', 24, "W", " Filename to send to: "},
      {30, 'P', 24, "E", " <W>hole manuscript, <S>ection only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Command << " at " << c.Rows << " rows, then " << c.NewRows);
    ReaderRun run(TestIssue::Numbered(200), c.Rows);
    run.Keys({Key(c.Command), Resize(c.NewRows)}).Text(c.Answer);
    ASSERT_FALSE(run.Run().Ended);  // waiting at the next question
    EXPECT_EQ(console::Video->ScreenRows, c.NewRows);
    EXPECT_EQ(Row(c.NewRows, 1, int(std::strlen(c.Next))), c.Next);
    EXPECT_EQ(Row(2, 9, 12), "L001");  // the window drawn again at the new height
    EXPECT_EQ(Row(c.NewRows - 1, 9, 12), Label(c.NewRows - 2));
  }
}

// The match a search shows stays highlighted when the height changes while
// the search runs: at its question, or during the scan.
TEST(Resize, TheFoundMatchKeepsItsHighlight) {
  const ScriptKey resizeWhileScanning{0, 0, true, 0, 0, 30};
  struct Case {
    const char* Name;
    std::vector<ScriptKey> Keys;
  } cases[] = {
      {"at the question", {Key('F'), Resize(30), Key('L'), Key('1'), Key('5'), Key('0'), kEnter, kEnter}},
      {"during the scan", {Key('F'), Key('L'), Key('1'), Key('5'), Key('0'), kEnter, kEnter, resizeWhileScanning}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ReaderRun run(TestIssue::Numbered(200), 25);
    platform::QueueKeys(c.Keys.data(), int(c.Keys.size()));
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(console::Video->ScreenRows, 30);
    EXPECT_EQ(viewer::Viewer->TopLine, 140);
    EXPECT_EQ(Row(12, 9, 12), "L150");
    EXPECT_TRUE(AttrsAre(12, 9, 12, 0x30)) << std::hex << int(Attr(9, 12));
    EXPECT_EQ(Attr(13, 12), Attr(9, 13));  // nothing beyond the match
    EXPECT_EQ(Row(30, 74, 79), "<Q>uit");
  }
}

TEST(Resize, TheMenuIsLaidOutAgainAndStaysOpen) {
  TestIssue t = TestIssue::Numbered(200);
  for (int i = 1; i <= 20; ++i) t.Sections.push_back({"Sec" + std::to_string(10 + i), uint16_t(5 * i)});
  {
    ReaderRun run(t, 50);
    run.Keys({Ext(kDown), Resize(24)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(console::Video->ScreenRows, 24);
    EXPECT_EQ(Row(24, 7, 73), kMenuHelp);
    EXPECT_EQ(Char(1, 24), 0xC0);  // the frame's corner on the new last row
    // Two columns of 10: y0 = 9; entry 2 lit on row 11.
    EXPECT_EQ(Row(11, 19, 23), "Sec12");
    EXPECT_EQ(Attr(19, 11), 0x30);
  }
  {
    ReaderRun run(t, 50);
    run.Keys({Ext(kDown), Resize(24), kEnter});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(viewer::Viewer->TopLine, 10);
    EXPECT_EQ(Row(2, 9, 12), "L010");
    EXPECT_EQ(Row(24, 74, 79), "<Q>uit");
  }
}

}  // namespace
}  // namespace viewertest
