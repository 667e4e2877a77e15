// Mouse clicks in the viewer: the key hints of the bars, the menu's
// entries, the info box and prompts.
#include <gtest/gtest.h>

#include "console/video.h"
#include "document/image.h"
#include "run_reader.h"

namespace viewertest {
namespace {

TEST(Mouse, KeyHintsOfTheBarsActAsTheirKeys) {
  // Status row: <F>ind 36-41, <R>epeat 44-51, <P>rint 54-60, <T>o file
  // 63-71, <Q>uit 74-79; title row: <I>nfo 66-71, <M>enu 74-79.
  struct Case {
    int Column, Row;
    const char* Bottom;  // what the bottom row then holds; "" unchanged
    bool Ends;
  } cases[] = {
      {36, 30, " Text to find: ", false}, {41, 30, " Text to find: ", false},
      {35, 30, "", false},                {42, 30, "", false},
      {63, 30, " <W>hole manuscript", false}, {71, 30, " <W>hole manuscript", false},
      {72, 30, "", false},                {8, 30, "", false},  // the position
      {74, 30, "", true},                 {79, 30, "", true},
      {73, 30, "", false},                {80, 30, "", false},
      {74, 1, "Select with arrow keys", false}, {79, 1, "Select with arrow keys", false},
      {73, 1, "", false},                 {40, 1, "", false},  // the section's name
      {40, 12, "", false},                // the text
  };
  TestIssue t = TestIssue::Numbered(200);
  t.InfoLines = {"Info"};
  t.Sections = {{"One", 1}, {"Two", 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Column << "," << c.Row);
    ReaderRun run(t, 30);
    run.Keys({kEsc, Click(c.Column, c.Row)});  // Esc: out of the menu it opens on
    Outcome out = run.Run();
    EXPECT_EQ(out.Ended, c.Ends);
    if (c.Ends) continue;
    const std::string bottom = Row(30);
    EXPECT_NE(bottom.find(*c.Bottom ? c.Bottom : " L:   28  14% "), std::string::npos) << bottom;
  }
  // <I>nfo opens the box, and any click closes it again.
  t.Sections = {{"One", 1}};
  {
    ReaderRun run(t, 30);
    run.Keys({Click(66, 1)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Char(9, 6), 0xDA);
  }
  {
    ReaderRun run(t, 30);
    run.Keys({Click(66, 1), Click(3, 3), Ext(kDown)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(Row(6, 9, 12), "L006");  // closed, and the Down moved a line
  }
}

TEST(Mouse, MovingHintsOfTheStatusRowActAsTheirKeys) {
  // " L: " and the position, then ↑ 15, "/" 16, ↓ 17, ", " and PgUp 20-23,
  // "/" 24, Dn 25-26, "," 27, Hm 28-29, "," 30, End 31-33, "," 34.
  struct Case {
    int Column;
    uint8_t Key;  // the extended key it stands for; 0 none
  } cases[] = {
      {15, kUp},   {17, kDown}, {20, kPgUp}, {23, kPgUp}, {25, kPgDn}, {26, kPgDn},
      {28, kHome}, {29, kHome}, {31, kEnd},  {33, kEnd},  {14, 0},     {16, 0},
      {18, 0},     {24, 0},     {27, 0},     {30, 0},     {34, 0},
  };
  TestIssue t = TestIssue::Numbered(200);
  t.Sections = {{"One", 1}};
  // A PgDn down first, so that every move shows: where the click takes the
  // window, and where the key itself does.
  auto topAfter = [&](ScriptKey last) {
    ReaderRun run(t, 30);
    run.Keys({Ext(kPgDn), last});
    EXPECT_FALSE(run.Run().Ended);
    return viewer::Viewer->TopLine;
  };
  const uint16_t still = topAfter(Ext(0x3B));  // F1, a key without a meaning here
  ASSERT_GT(still, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "column " << c.Column);
    const uint16_t clicked = topAfter(Click(c.Column, 30));
    if (c.Key == 0) {
      EXPECT_EQ(clicked, still);
      continue;
    }
    EXPECT_EQ(clicked, topAfter(Ext(c.Key)));
    EXPECT_NE(clicked, still);
  }
}

TEST(Mouse, MenuClickSelectsAndASecondOneOpens) {
  TestIssue t = TestIssue::Numbered(200);
  for (int i = 1; i <= 6; ++i) t.Sections.push_back({"Sect" + std::to_string(i), uint16_t(10 * i)});
  // One column: x1 = 41 - 5 div 2 = 39, y0 = 14 - 3 - 1 = 10; entry i on row 10 + i.
  {
    ReaderRun run(t, 24);
    run.Keys({Click(43, 14), Click(60, 14), Click(38, 15)});  // entry 4; beside it; left of entry 5
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(viewer::Viewer->SelectedSection, 4);
    EXPECT_EQ(Attr(39, 14), 0x30);
    EXPECT_EQ(Attr(39, 11), 0x1F);
  }
  {
    ReaderRun run(t, 24);
    run.Keys({Click(39, 14), Click(43, 14)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(viewer::Viewer->TopLine, 40);
    EXPECT_EQ(Row(24, 74, 79), "<Q>uit");
  }
}

TEST(Mouse, NothingInAPrompt) {
  ReaderRun run(TestIssue::Numbered(200), 25);
  // A click would leave the default in place for the next character; the
  // wheel's Up would end the prompt.
  run.Text("FL050").Keys({kEnter, kEnter});
  run.Keys({Key('F'), Click(36, 25)}).Text("L060").Keys({kEnter, kEnter});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(viewer::Viewer->TopLine, 50);
  EXPECT_EQ(Row(12, 9, 12), "L060");
}

}  // namespace
}  // namespace viewertest
