// The info box over the text.
#include <gtest/gtest.h>

#include <cstring>

#include "console/regions.h"
#include "console/video.h"
#include "run_reader.h"

namespace viewertest {
namespace {

// Opens the info box with scripted keys and compares the screen cells with what should be there,
// both while the box is open and after it has closed. A script that runs out leaves the run where
// it stands, so the box is still on screen for the checks, and Continue picks the same run up with
// further keys.
TEST(InfoBox, FramedLinesCentredInTheBox) {
  TestIssue t = TestIssue::Numbered(40);
  t.InfoLines = {std::string(58, 'x'), std::string(20, 'y'), ""};
  for (platform::Adapter a : {platform::Adapter::Vga, platform::Adapter::Mono}) {
    const uint8_t box = a == platform::Adapter::Mono ? 0x07 : 0x1F;
    ReaderRun run(t, 25, a);
    run.Keys({Key('i')});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(6, 8, 72), " \xDA" + std::string(61, '\xC4') + "\xBF ");
    EXPECT_EQ(Row(8, 8, 72), " \xB3 " + std::string(58, 'x') + "  \xB3 ");
    // The inner width is 61, so 20 characters leave 41 blanks: 20 before and 21 after, the odd one
    // going right.
    EXPECT_EQ(Row(9, 8, 72), " \xB3" + Blanks(20) + std::string(20, 'y') + Blanks(21) + "\xB3 ");
    EXPECT_EQ(Row(10, 8, 72), " \xB3" + Blanks(61) + "\xB3 ");
    EXPECT_EQ(Row(20, 8, 72), " \xC0" + std::string(61, '\xC4') + "\xD9 ");
    for (int r = 6; r <= 20; ++r) EXPECT_TRUE(AttrsAre(r, 8, 72, box)) << "row " << r;
    // Outside the box the page is untouched.
    EXPECT_EQ(Row(8, 1, 7), "       ");
    EXPECT_EQ(Row(21, 9, 12), "L020");
    EXPECT_EQ(Row(5, 9, 12), "L004");
  }
}

TEST(InfoBox, AnyKeyClosesItWithoutATrace) {
  TestIssue t = TestIssue::Numbered(40);
  t.InfoLines = {"An info line"};
  for (ScriptKey closer : {Ext(kDown), Ext(kF10), Key('q'), kEsc}) {
    ReaderRun run(t);
    ASSERT_FALSE(run.Run().Ended);
    // The cell bytes are copied, 25 rows of 80 two-byte cells, so that drawing the box cannot
    // alter the reference.
    std::vector<uint8_t> before(platform::CurrentView().Cells,
                                platform::CurrentView().Cells + 25 * 160);
    platform::VideoView v0 = platform::CurrentView();
    run.Keys({Key('I'), closer});
    // Acting on the closer would show: Down would move TopLine to 2, and q would end the run.
    ASSERT_FALSE(run.Continue().Ended);  // the key is not acted upon
    platform::VideoView v = platform::CurrentView();
    EXPECT_EQ(std::memcmp(before.data(), v.Cells, before.size()), 0);
    EXPECT_EQ(viewer::Viewer->TopLine, 1);
    EXPECT_EQ(v.CursorVisible, v0.CursorVisible);
    EXPECT_EQ(v.CursorColumn, v0.CursorColumn);
    EXPECT_EQ(v.CursorRow, v0.CursorRow);
    EXPECT_EQ(console::BoxDepth(), 0);
    EXPECT_EQ(console::Video->CurrentAttr, 0x07);
  }
}

TEST(InfoBox, EmptyBoxWithoutInfoLines) {
  ReaderRun run(TestIssue::Numbered(40));
  run.Keys({Key('i')});
  ASSERT_FALSE(run.Run().Ended);
  for (int r = 7; r <= 19; ++r) EXPECT_EQ(Row(r, 8, 72), " \xB3" + Blanks(61) + "\xB3 ") << r;
}

}  // namespace
}  // namespace viewertest
