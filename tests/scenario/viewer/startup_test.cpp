// Start-up and the ways the reader ends.
#include <gtest/gtest.h>

#include "console/schemes.h"
#include "console/video.h"
#include "document/image.h"
#include "run_reader.h"
#include "search/search.h"

namespace viewertest {
namespace {

// Runs the reader on short numbered issues to check what it has set up by its first key wait and
// what it leaves on the screen when it ends. Fewer than two sections lead straight to the text and
// two to the menu, so the section list decides which of them gets the first key. Margin, names,
// schemes and arguments are set before Run, because the checks look at what start-up makes of
// them. Ended tells a reader that has finished from one that only ran out of scripted keys.
const std::string kMenuHelp = " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";

TEST(Start, FirstPageAtOnceWithFewerThanTwoSections) {
  for (int sections : {0, 1}) {
    SCOPED_TRACE(sections);
    TestIssue t = TestIssue::Numbered(40);
    if (sections == 1) t.Sections = {{"Only", 1}};
    ReaderRun run(t);
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(1, 1, 10), "Test Issue");
    // The title and status rows leave 23 rows for text. Line r - 1 stands on row r behind the
    // margin: 8 + 4 + 68 = 80 columns.
    for (int r = 2; r <= 24; ++r) {
      EXPECT_EQ(Row(r), Blanks(8) + LineLabel(r - 1) + Blanks(68)) << "row " << r;
    }
    EXPECT_EQ(Row(25, 1, 4), " L: ");
    platform::VideoView v = platform::CurrentView();
    EXPECT_FALSE(v.CursorVisible);
    EXPECT_FALSE(v.Blink);
    EXPECT_EQ(viewer::Viewer->SectionNameWidth, sections == 1 ? 4 : 0);
  }
}

TEST(Start, MenuFirstWithTwoSectionsAndEscLeavesTheFirstPage) {
  TestIssue t = TestIssue::Numbered(40);
  t.Sections = {{"One", 5}, {"Two", 20}};
  {
    // Without keys the reader stops inside the menu, which its help text on the bottom row proves.
    ReaderRun run(t);
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(25, 7, 73), kMenuHelp);
  }
  ReaderRun run(t);
  run.Keys({kEsc});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(viewer::Viewer->TopLine, 1);
  EXPECT_EQ(Row(2, 9, 12), "L001");
  EXPECT_EQ(Row(1, 41, 45), "\x15-One");
}

TEST(Start, SectionNamesTrimmedAndPadded) {
  TestIssue t = TestIssue::Numbered(40);
  t.Sections = {{"Alpha  ", 1}, {"Beta1234", 10}, {"   ", 20}, {"", 30}};
  ReaderRun run(t);
  ASSERT_FALSE(run.Run().Ended);
  // "Beta1234" sets the width of 8. "Alpha" loses its two blanks and is then padded with three,
  // and names that are blank or empty become eight blanks.
  EXPECT_EQ(viewer::Viewer->SectionNameWidth, 8);
  EXPECT_EQ(document::SectionName(1).View(), "Alpha   ");
  EXPECT_EQ(document::SectionName(2).View(), "Beta1234");
  EXPECT_EQ(document::SectionName(3).View(), Blanks(8));
  EXPECT_EQ(document::SectionName(4).View(), Blanks(8));
}

TEST(Start, ViewerVariables) {
  TestIssue t = TestIssue::Numbered(40);
  t.LeftMargin = 3;
  ReaderRun run(t);
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(viewer::Viewer->LineCount, 40);
  EXPECT_EQ(viewer::Viewer->MarginText.View(), Blanks(3));
  EXPECT_EQ(Row(2, 1, 7), "   L001");
  EXPECT_TRUE(search::Search->Global);
  EXPECT_TRUE(search::Search->Text.Empty());

  t.LeftMargin = 120;  // the margin text holds 80 blanks at most
  ReaderRun wide(t);
  ASSERT_FALSE(wide.Run().Ended);
  EXPECT_EQ(viewer::Viewer->MarginText.View(), Blanks(80));
  // The margin fills the whole row, so no text is visible; column 80 holds the mark for a line
  // that goes on to the right.
  EXPECT_EQ(Row(2), Blanks(79) + "\xAF");
}

TEST(Start, FoundAndPromptAttributesByDisplay) {
  struct Case {
    platform::Adapter Adapter;
    uint8_t Stored, Found, Prompt, Normal;
  } cases[] = {
      {platform::Adapter::Vga, 0, 0x30, 0x1F, 0x07},
      {platform::Adapter::Vga, 7, 0x30, 0x0F, 0x0E},
      {platform::Adapter::Cga, 12, 0x30, 0x1F, 0x1F},
      {platform::Adapter::Mono, 3, 0x70, 0x0F, 0x07},  // monochrome: scheme 0
  };
  for (const Case& c : cases) {
    // The cast makes the trace print a number; a uint8_t would be written as a character.
    SCOPED_TRACE(int(c.Stored));
    TestIssue t = TestIssue::Numbered(10);
    t.StoredScheme = c.Stored;
    ReaderRun run(t, 25, c.Adapter);
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(search::Search->FoundAttr, c.Found);
    EXPECT_EQ(console::Scheme->PromptAttr, c.Prompt);
    EXPECT_EQ(console::Video->CurrentAttr, c.Normal);
    // The text on the screen must have the same attribute that the video state reports.
    EXPECT_EQ(Attr(9, 2), c.Normal);
  }
}

TEST(Start, BadSchemeArgumentEndsBeforeTheIssueIsShown) {
  ReaderRun run(TestIssue::Numbered(10), 25, platform::Adapter::Vga, {"19"});
  Outcome out = run.Run();
  EXPECT_TRUE(out.Ended);
  // The code is 0 here as after an ordinary quit, so only the missing title shows that the issue
  // was not displayed.
  EXPECT_EQ(out.Code, 0);
  EXPECT_NE(Row(1, 1, 10), "Test Issue");
}

TEST(Start, SchemeFromTheCommandLine) {
  ReaderRun run(TestIssue::Numbered(10), 25, platform::Adapter::Vga, {"7"});
  ASSERT_FALSE(run.Run().Ended);
  // The same text colour as for a stored scheme 7, here chosen by the argument alone.
  EXPECT_EQ(Attr(9, 2), 0x0E);
  EXPECT_TRUE(AttrsAre(1, 1, 80, 0x1F));
}

// Every ordinary end: a cleared screen in the attribute found at start, the
// cursor shown at the top left, blinking on again.
struct Ending {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* Name;
  // Makes the reader start in the menu, which then gets the first key.
  bool TwoSections;
  std::vector<ScriptKey> Keys;
  platform::Adapter Adapter;
};

class Ends : public ::testing::TestWithParam<Ending> {};

TEST_P(Ends, LeaveTheScreenAsFound) {
  const Ending& e = GetParam();
  TestIssue t = TestIssue::Numbered(40);
  t.StoredScheme = 10;  // white on blue while reading
  t.Sections = {{"One", 1}};
  if (e.TwoSections) t.Sections.push_back({"Two", 20});
  ReaderRun run(t, 25, e.Adapter);
  // What the user had under the cursor: yellow on blue with the blink bit.
  uint16_t segment = e.Adapter == platform::Adapter::Mono ? 0xB000 : 0xB800;
  // Byte 1 is the attribute of the top left cell. It must be written before Run, since the reader
  // takes the colour for its final screen from what it finds at start.
  platform::ScreenMemory(segment)[1] = 0x9E;
  platform::QueueKeys(e.Keys.data(), int(e.Keys.size()));
  Outcome out = run.Run();
  ASSERT_TRUE(out.Ended);
  EXPECT_EQ(out.Code, 0);
  platform::VideoView v = platform::CurrentView();
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(Row(r), Blanks(80)) << "row " << r;
    // 0x9E without its blink bit is 0x1E, neither the reading scheme nor the exact value found.
    EXPECT_TRUE(AttrsAre(r, 1, 80, 0x1E)) << "row " << r;
  }
  // The cursor position counts from 0, while Row and AttrsAre count from 1.
  EXPECT_EQ(v.CursorColumn, 0);
  EXPECT_EQ(v.CursorRow, 0);
  EXPECT_TRUE(v.CursorVisible);
  const bool mono = e.Adapter == platform::Adapter::Mono;
  // The cursor takes the last two scan lines of a character cell, which is 14 lines high on
  // monochrome and counted as 8 elsewhere.
  EXPECT_EQ(v.CursorStart, mono ? 12 : 6);
  EXPECT_EQ(v.CursorEnd, mono ? 13 : 7);
  EXPECT_TRUE(v.Blink);
}

// Q ends the reader at once, both from the text and from the menu. Esc in the text asks first, and
// y or Enter confirms; Esc in the menu only returns to the text, as MenuLaterQ needs before it
// pages down and opens the menu again.
INSTANTIATE_TEST_SUITE_P(
    Viewer, Ends,
    ::testing::Values(Ending{"Q", false, {Key('q')}, platform::Adapter::Vga},
                      Ending{"QuitYes", false, {kEsc, Key('y')}, platform::Adapter::Vga},
                      Ending{"QuitEnter", false, {kEsc, kEnter}, platform::Adapter::Ega},
                      Ending{"MenuQ", true, {Key('q')}, platform::Adapter::Vga},
                      Ending{"MenuLaterQ", true, {kEsc, Ext(kPgDn), Key('M'), Key('Q')},
                             platform::Adapter::Cga},
                      Ending{"MonoQ", false, {Key('Q')}, platform::Adapter::Mono}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace viewertest
