// The key loop, the title and status rows, the Quit question and the
// scheme stepping.
#include <gtest/gtest.h>

#include "console/schemes.h"
#include "console/video.h"
#include "document/image.h"
#include "run_reader.h"
#include "search/search.h"

namespace viewertest {
namespace {

// Drives the reader with scripted keys and checks the bars, the position display, the movement and
// quit keys, and the stepping of colour schemes. A run stops when its keys are used up, leaving
// screen and viewer state open to inspection, and Continue resumes it. Some tests write to the
// shared viewer or search state between runs and then redraw or send more keys. An issue with two
// or more sections starts in its menu, so those tests send Esc first to reach the text.
const std::string kHelp = "\x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";

// Adds up to 80 columns only if position has 10 characters and keys 19: 3 + 10 + 1 + 39 + 19 + 8.
// A shorter keys text must be padded by the caller, or <Q>uit leaves columns 74-79.
std::string StatusRow(const std::string& position, const std::string& keys) {
  return " L:" + position + " " + kHelp + keys + " <Q>uit ";
}

TEST(Bars, TitleAndStatusRowsByOutputRights) {
  // Bit 0 of the rights shows the print key and bit 1 the file key. With the file key alone it
  // moves to the left end of the field, and the blanks follow it.
  const std::pair<uint8_t, std::string> rights[] = {
      {0, Blanks(19)},
      {1, "<P>rint, " + Blanks(10)},
      {2, "<T>o file," + Blanks(9)},
      {3, "<P>rint, <T>o file,"},
  };
  for (const auto& [r, keys] : rights) {
    SCOPED_TRACE(int(r));
    TestIssue t = TestIssue::Numbered(100);
    t.OutputRights = r;
    ReaderRun run(t);
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(1), "Test Issue" + Blanks(54) + "         <I>nfo ");
    EXPECT_EQ(Row(25), StatusRow("   23  23%", keys));
    EXPECT_TRUE(AttrsAre(1, 1, 80, 0x70));
    EXPECT_TRUE(AttrsAre(25, 1, 80, 0x70));
  }
}

TEST(Bars, OneSectionShowsTheMenuHintAndItsName) {
  TestIssue t = TestIssue::Numbered(30);
  t.Title = std::string(30, 'T');
  t.Sections = {{"Only", 1}};
  ReaderRun run(t);
  run.Keys({Key('M'), Ext(kF10)});  // no menu with one section
  ASSERT_FALSE(run.Run().Ended);
  // "\x15-Only" (6 characters) centred in columns 23-64.
  EXPECT_EQ(Row(1), std::string(30, 'T') + Blanks(10) + "\x15-Only" + Blanks(18) +
                        " <I>nfo, <M>enu ");
  EXPECT_EQ(Row(2, 9, 12), "L001");
}

TEST(Position, LastLineAndRoundedPercentage) {
  struct Case {
    int Lines, Downs;
    bool End;
    std::string Text;
  } cases[] = {
      {100, 0, false, "   23  23%"}, {100, 0, true, "  100 100%"},
      {200, 2, false, "   25  13%"},  // 12.5 rounds up
      {10, 0, false, "   10 100%"},   // a short document
      {8, 0, false, "    8 100%"},
      {40, 0, false, "   23  58%"},   // 57.5: an exact half, away from zero
      {200, 6, false, "   29  15%"},  // 14.5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    ReaderRun run(TestIssue::Numbered(c.Lines));
    run.Repeat(Ext(kDown), c.Downs);
    if (c.End) run.Keys({Ext(kEnd)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(25, 4, 13), c.Text);
  }
  // On 50 rows: 48 of 8,000 lines is 0.6 per cent.
  ReaderRun run(TestIssue::Numbered(8000), 50);
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(Row(50, 4, 13), "   48   1%");
}

// Every exact half up to 1,000 lines rounds up, whatever binary fractions
// make of last / LineCount.
TEST(Position, ExactHalvesRoundUpForEveryLength) {
  ReaderRun run(TestIssue::Numbered(1000));
  ASSERT_FALSE(run.Run().Ended);
  viewer::ViewerState& v = *viewer::Viewer;
  int halves = 0;
  // Starting at 23 keeps TopLine, set to last - 22, at 1 or more.
  for (int lines = 23; lines <= 1000; ++lines) {
    for (int last = 23; last <= lines; ++last) {
      // Works in half per cents to stay in whole numbers: an odd, exact quotient is an n.5 share.
      // For 23 of 40, 4600 / 40 = 115, so the share is 57.5 and the expected text is (115 + 1) / 2
      // = 58.
      if (200 * last % lines != 0 || 200 * last / lines % 2 == 0) continue;  // not n.5 per cent
      ++halves;
      v.LineCount = uint16_t(lines);
      v.TopLine = uint16_t(last - 22);
      viewer::ShowPosition();
      std::string expected = std::to_string((200 * last / lines + 1) / 2) + "%";
      // The text ends in column 13 whatever its length, so "58%" is read from column 11.
      ASSERT_EQ(Row(25, 14 - int(expected.size()), 13), expected) << last << " of " << lines;
    }
  }
  // Guards against a filter that skips every pair, which would let the loops pass without checking
  // anything.
  EXPECT_GT(halves, 40);
}

TEST(Position, SectionOfTheTopLine) {
  TestIssue t = TestIssue::Numbered(250);
  t.Sections = {{"One", 10}, {"Two", 100}, {"Three", 200}};
  ReaderRun run(t);
  run.Keys({kEsc});
  ASSERT_FALSE(run.Run().Ended);
  const std::pair<uint16_t, std::string> cases[] = {
      {1, "One  "}, {99, "One  "}, {100, "Two  "}, {200, "Three"}, {240, "Three"}};
  for (const auto& [top, name] : cases) {
    viewer::Viewer->TopLine = top;
    viewer::ShowPosition();
    // The mark stays in column 40 for all three names, the short ones being followed by blanks up
    // to the length of "Three".
    EXPECT_EQ(Row(1, 40, 46), "\x15-" + name) << top;
  }
}

TEST(Keys, QuitWithoutAQuestion) {
  for (uint8_t q : {uint8_t('q'), uint8_t('Q')}) {
    ReaderRun run(TestIssue::Numbered(50));
    run.Keys({Ext(0x51), Key(q)});
    Outcome out = run.Run();
    EXPECT_TRUE(out.Ended);
    EXPECT_EQ(out.Code, 0);
    EXPECT_EQ(viewer::Viewer->TopLine, 23);  // PgDn (scan code 'Q') did not end it
  }
}

TEST(Keys, AlternativeKeysForTheMovements) {
  struct Case {
    uint8_t Scan;
    int Top;
  } cases[] = {{0x68, 22}, {0x70, 24}, {0x69, 1}, {0x71, 45}, {0x67, 1}, {0x4F + 0x20, 78}};
  // Alt-F1 up, Alt-F9 down, Alt-F2 PgUp, Alt-F10 PgDn, Ctrl-F10 top, Alt-F8 end.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Scan));
    ReaderRun run(TestIssue::Numbered(100));
    // TopLine is 23 before the tested key, leaving room both ways: a page step of 22 gives 1 or
    // 45, and the end is 100 - 22 = 78.
    run.Repeat(Ext(kDown), 22).Keys({Ext(c.Scan)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(viewer::Viewer->TopLine, c.Top);
  }
  // Alt-F4 and Alt-F6: one column; Shift-F3: the end.
  ReaderRun run(TestIssue::Numbered(100));
  // Two columns right and one back left leave an offset of 1.
  run.Keys({Ext(0x6D), Ext(0x6D), Ext(0x6B), Ext(0x56)});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(viewer::Viewer->HorizontalOffset, 1);
  EXPECT_EQ(viewer::Viewer->TopLine, 78);
}

// With a single section Esc asks the question instead of opening a menu.
TEST(Keys, QuitQuestion) {
  TestIssue t = TestIssue::Numbered(40);
  t.Sections = {{"Only", 1}};
  {
    ReaderRun run(t);
    run.Keys({kEsc});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(25, 1, 17), "  Quit? (Y/N) Y  ");
    EXPECT_TRUE(AttrsAre(25, 1, 17, 0x07));
    // The question covers only columns 1-17; index 17 of the expected row is column 18.
    EXPECT_EQ(Row(25, 18, 80), StatusRow("   23  58%", "<P>rint, <T>o file,").substr(17));
    platform::VideoView v = platform::CurrentView();
    // Cursor positions count from 0, so 14 and 24 mean column 15 of row 25, on the proposed Y.
    EXPECT_EQ(v.CursorColumn, 14);
    EXPECT_EQ(v.CursorRow, 24);
    EXPECT_TRUE(v.CursorVisible);
  }
  for (ScriptKey no : {Key('n'), kEsc}) {
    ReaderRun run(t);
    // The x and the first Down are no answers and are dropped while the question waits.
    run.Keys({kEsc, Key('x'), Ext(kDown), no, Ext(kDown)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(25), StatusRow("   24  60%", "<P>rint, <T>o file,"));
    EXPECT_FALSE(platform::CurrentView().CursorVisible);
    EXPECT_EQ(console::Video->CurrentAttr, 0x07);
    EXPECT_EQ(viewer::Viewer->TopLine, 2);  // only the Down after the answer moved
  }
  // Enter accepts the proposed Y.
  for (ScriptKey yes : {Key('y'), kEnter}) {
    ReaderRun run(t);
    run.Keys({kEsc, yes});
    Outcome out = run.Run();
    EXPECT_TRUE(out.Ended);
    EXPECT_EQ(out.Code, 0);
  }
}

TEST(Keys, MenuKeysNeedTwoSections) {
  TestIssue t = TestIssue::Numbered(40);
  t.Sections = {{"One", 1}, {"Two", 20}};
  const ScriptKey openers[] = {Key('m'), Ext(kF10), Ext(0x64), kEsc};
  for (ScriptKey k : openers) {
    ReaderRun run(t);
    // The first Esc closes the menu shown at the start; the second key must open it again, and
    // here even Esc does so.
    run.Keys({kEsc, k});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(25, 7, 73), " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ");
  }
}

TEST(Keys, RepeatOnEnterLastsUntilAnotherKey) {
  TestIssue t = TestIssue::Numbered(40);
  t.Sections = {{"One", 1}, {"Two", 20}};
  ReaderRun run(t);
  run.Keys({kEsc});
  ASSERT_FALSE(run.Run().Ended);
  // Set by hand, so the test needs no search to get into this state.
  search::Search->RepeatOnEnter = true;
  // Enter is taken as R; F10 neither ends the state nor is taken as Enter.
  run.Keys({kEnter, kEnter, Ext(kF10), kEsc});
  ASSERT_FALSE(run.Continue().Ended);
  EXPECT_TRUE(search::Search->RepeatOnEnter);
  EXPECT_EQ(viewer::Viewer->TopLine, 1);
  // Down is an ordinary key and ends the state, so the Enter after it no longer counts as a
  // repeat.
  run.Keys({Ext(kDown), kEnter});
  run.Continue();
  EXPECT_FALSE(search::Search->RepeatOnEnter);
}

TEST(Schemes, AltCStepsTheStoredScheme) {
  struct Case {
    uint8_t Stored, Next, Bar, Prompt;
  } cases[] = {{0, 1, 0x80, 0x1F}, {3, 4, 0x1E, 0x0F}, {18, 0, 0x70, 0x1F}, {40, 0, 0x70, 0x1F}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Stored));
    TestIssue t = TestIssue::Numbered(30);
    t.StoredScheme = c.Stored;
    ReaderRun run(t);
    run.Keys({Ext(kAltC)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(document::Header().StoredScheme, c.Next);
    EXPECT_TRUE(AttrsAre(1, 1, 80, c.Bar));
    EXPECT_TRUE(AttrsAre(25, 1, 80, c.Bar));
    EXPECT_EQ(console::Scheme->PromptAttr, c.Prompt);
  }
  // A scheme from the command line is stepped from the stored number.
  TestIssue t = TestIssue::Numbered(30);
  // The stored number is still 0 here, so the step leads to 1 and not to 6.
  ReaderRun run(t, 25, platform::Adapter::Vga, {"5"});
  run.Keys({Ext(kAltC)});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(document::Header().StoredScheme, 1);
  EXPECT_TRUE(AttrsAre(1, 1, 80, 0x80));
}

TEST(Schemes, AltCDoesNothingOnMonochrome) {
  TestIssue t = TestIssue::Numbered(30);
  ReaderRun run(t, 25, platform::Adapter::Mono);
  run.Keys({Ext(kAltC)});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(document::Header().StoredScheme, 0);
  EXPECT_TRUE(AttrsAre(1, 1, 80, 0x70));
}

TEST(StatusRow, ClearStatusRowFollowsTheRowCount) {
  TestIssue t = TestIssue::Numbered(30);
  t.StoredScheme = 10;
  ReaderRun run(t, 50);
  ASSERT_FALSE(run.Run().Ended);
  viewer::ClearStatusRow();
  EXPECT_EQ(Row(50), Blanks(80));
  // The cleared row takes 0x1F here, not the 0x70 the bars have under the default scheme.
  EXPECT_TRUE(AttrsAre(50, 1, 80, 0x1F));
  EXPECT_EQ(Row(49, 9, 12), "    ");  // the window above is untouched
  // Thirty lines starting on row 2 end on row 31, which is why row 49 is blank.
  EXPECT_EQ(Row(31, 9, 12), "L030");
}

// The second argument is a minimum width: 250 in width 2 keeps all its digits.
TEST(IntToText, RightAlignedOrLonger) {
  EXPECT_EQ(viewer::IntToText(7, 3).View(), "  7");
  EXPECT_EQ(viewer::IntToText(250, 2).View(), "250");
  EXPECT_EQ(viewer::IntToText(0, 1).View(), "0");
  EXPECT_EQ(viewer::IntToText(65535, 0).View(), "65535");
}

}  // namespace
}  // namespace viewertest
