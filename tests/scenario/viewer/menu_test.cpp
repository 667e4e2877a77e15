// The section menu: layouts, colours and bars, keys, and how it ends.
#include <gtest/gtest.h>

#include "console/keyboard.h"
#include "document/image.h"
#include "run_reader.h"

namespace viewertest {
namespace {

// Builds issues of numbered lines with evenly spaced sections, runs the viewer on them under a key
// script, and checks the characters and attributes on the screen and the viewer's state. The keys
// are queued before Run or Continue. When they run out the viewer stays where it is, so a run
// without Enter or Esc is examined with the menu still open. Three parameterised suites take
// layouts, colours and key moves from tables; the plain tests cover cut names, a menu without
// headings, and leaving the menu.
const std::string kMenuHelp = " Select with arrow keys, Enter to accept, Esc to cancel, Q to quit ";

// The letters pad every name to exactly width characters, so a column cut too early or too late
// shows: NameOf(1, 10) is "N01bbbbbbb". head has room for two digits, so i must stay below 100.
std::string NameOf(int i, int width) {
  char head[4];
  std::snprintf(head, sizeof head, "N%02d", i);
  return (head + std::string(size_t(width), char('a' + i % 26))).substr(0, size_t(width));
}

// n sections of names width characters long; section i begins at line 2i.
TestIssue MenuIssue(int n, int width) {
  TestIssue t = TestIssue::Numbered(2 * n + 30);
  for (int i = 1; i <= n; ++i) t.Sections.push_back({NameOf(i, width), uint16_t(2 * i)});
  return t;
}

struct Column {
  int X, FirstRow, Count;
};
struct Layout {
  int N, Width, Shown;  // Shown: the width after any cutting
  std::vector<Column> Columns;
};

class MenuLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(MenuLayouts, EntriesInTheirPlaces) {
  const Layout& l = GetParam();
  ReaderRun run(MenuIssue(l.N, l.Width));
  ASSERT_FALSE(run.Run().Ended);
  int i = 1;
  for (const Column& c : l.Columns) {
    for (int k = 0; k < c.Count; ++k, ++i) {
      const int row = c.FirstRow + k;
      // With Shown below Width only the front of the name is expected, 22 of 30 characters in the
      // last layout.
      EXPECT_EQ(Row(row, c.X, c.X + l.Shown - 1), NameOf(i, l.Width).substr(0, size_t(l.Shown)))
          << "entry " << i;
      EXPECT_TRUE(AttrsAre(row, c.X, c.X + l.Shown - 1, i == 1 ? 0x30 : 0x1F)) << "entry " << i;
      // Nothing of the name beyond its width.
      EXPECT_EQ(Char(c.X + l.Shown, row), ' ') << "entry " << i;
    }
  }
  // Checks the table itself: the columns' counts must add up to N, as 19 + 19 + 18 = 56 leaves i
  // at 57.
  EXPECT_EQ(i, l.N + 1);
  EXPECT_EQ(viewer::Viewer->SectionNameWidth, l.Shown);
}

// Entries run down each column in turn, and the left columns take the remainder: 19 make 10 and 9,
// 40 make 14, 13 and 13.
INSTANTIATE_TEST_SUITE_P(
    Viewer, MenuLayouts,
    ::testing::Values(Layout{6, 10, 10, {{36, 11, 6}}}, Layout{16, 10, 10, {{36, 8, 16}}},
                      Layout{19, 28, 28, {{7, 10, 10}, {47, 10, 9}}},
                      Layout{31, 10, 10, {{16, 8, 16}, {56, 8, 15}}},
                      Layout{40, 20, 20, {{7, 8, 14}, {31, 8, 13}, {55, 8, 13}}},
                      Layout{56, 30, 22, {{6, 6, 19}, {30, 6, 19}, {54, 6, 18}}}));

TEST(Menu, CutNamesShowOnTheTitleRowAfterwards) {
  ReaderRun run(MenuIssue(56, 30));
  run.Keys({kEnter});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(viewer::Viewer->TopLine, 2);
  // The stored name is cut too, not just its picture in the menu. On the title row two characters
  // go before it, so 22 fill columns 34-55.
  EXPECT_EQ(document::SectionName(1).View(), NameOf(1, 22));
  EXPECT_EQ(Row(1, 32, 55), "\x15-" + NameOf(1, 22));
}

struct Style {
  uint8_t MenuStyle;
  platform::Adapter Adapter;
  uint8_t Body, Bar;
  std::string Left, Right;
  // The header's MenuStyle once the menu is up: 73 has become 1 on Vga but stays 73 on Mono.
  uint8_t StyleAfter;
};

// The left side is 20 characters and the right 19, which with the 41 of the heading panel fill the
// 80 columns.
const std::string kShadedLeft = std::string(11, '\xB0') + std::string(5, '\xB1') +
                                std::string(3, '\xB2') + "\xDB";
const std::string kShadedRight = "\xDB" + std::string(3, '\xB2') + std::string(5, '\xB1') +
                                 std::string(10, '\xB0');
std::string Solid(char c, int n) { return std::string(size_t(n), c); }

class MenuStyles : public ::testing::TestWithParam<Style> {};

TEST_P(MenuStyles, ColoursBarsAndHeadings) {
  const Style& s = GetParam();
  TestIssue t = MenuIssue(6, 10);
  t.MenuStyle = s.MenuStyle;
  t.Headings = {"Heading one", "Second heading line"};
  ReaderRun run(t, 25, s.Adapter);
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(document::Header().MenuStyle, s.StyleAfter);
  EXPECT_EQ(Row(1), s.Left + Solid('\xDF', 41) + s.Right);
  // Each heading fills the 41 columns with its blanks, one column left of the exact middle: 14 +
  // 11 + 16 here, 10 + 19 + 12 below.
  EXPECT_EQ(Row(2), s.Left + Blanks(14) + "Heading one" + Blanks(16) + s.Right);
  EXPECT_EQ(Row(3), s.Left + Blanks(10) + "Second heading line" + Blanks(12) + s.Right);
  EXPECT_EQ(Row(4), s.Left + Solid('\xDC', 41) + s.Right);
  // Headings keep the body's background and take foreground 14, so 0x1F gives 0x1E and 0x9F gives
  // 0x9E.
  const uint8_t heading = uint8_t((s.Body & 0xF0) | 14);
  EXPECT_TRUE(AttrsAre(2, 35, 45, heading));
  EXPECT_TRUE(AttrsAre(2, 1, 34, s.Body));
  EXPECT_TRUE(AttrsAre(4, 1, 80, s.Body));
  // Frame below the bars, body colour everywhere but the highlight bar.
  EXPECT_EQ(Row(5, 1, 2), "\xB3 ");
  EXPECT_EQ(Char(80, 5), 0xB3);
  // 1 + 5 + 67 + 6 + 1 characters make the full 80, with the help text on columns 7-73.
  EXPECT_EQ(Row(25), std::string("\xC0").append(Solid('\xC4', 5)) + kMenuHelp + Solid('\xC4', 6) + "\xD9");
  EXPECT_TRUE(AttrsAre(25, 1, 80, s.Body));
  EXPECT_TRUE(AttrsAre(10, 1, 80, s.Body));
  EXPECT_TRUE(AttrsAre(11, 36, 45, s.Bar));
  EXPECT_TRUE(AttrsAre(12, 1, 80, s.Body));
  // Bright backgrounds need blinking off (a monochrome display has none).
  EXPECT_EQ(platform::CurrentView().Blink, s.Adapter == platform::Adapter::Mono);
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, MenuStyles,
    ::testing::Values(
        Style{1, platform::Adapter::Vga, 0x1F, 0x30, kShadedLeft, kShadedRight, 1},
        Style{0, platform::Adapter::Vga, 0x9F, 0xF0, kShadedLeft, kShadedRight, 0},
        Style{73, platform::Adapter::Vga, 0x1F, 0x30, kShadedLeft, kShadedRight, 1},
        Style{12, platform::Adapter::Vga, 0x07, 0x30, Solid('\xB0', 20), Solid('\xB0', 19), 12},
        Style{25, platform::Adapter::Ega, 0x2F, 0x02, Solid('\xB1', 20), Solid('\xB1', 19), 25},
        Style{38, platform::Adapter::Cga, 0x6F, 0xE0, Solid('\xB2', 20), Solid('\xB2', 19), 38},
        Style{49, platform::Adapter::Vga, 0x9F, 0x0F, Solid('\xDB', 20), Solid('\xDB', 19), 49},
        Style{73, platform::Adapter::Mono, 0x0F, 0x70, Solid('\xDB', 20), Solid('\xDB', 19), 73}));

// Without headings the frame's own top edge takes row 1, and its sides reach down to row 49 with
// the corners on row 50.
TEST(Menu, NoHeadingsLeavesTheFrameOnTop) {
  ReaderRun run(MenuIssue(6, 10), 50);
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(Row(1), std::string("\xDA").append(Solid('\xC4', 78)) + "\xBF");
  EXPECT_EQ(Row(50, 7, 73), kMenuHelp);
  EXPECT_EQ(Char(1, 50), 0xC0);
  EXPECT_EQ(Char(80, 49), 0xB3);
  EXPECT_EQ(Row(11, 36, 45), NameOf(1, 10));  // the layout does not move
}

struct Move {
  int N;
  std::vector<ScriptKey> Keys;
  int Selected;
};

class MenuKeys : public ::testing::TestWithParam<Move> {};

TEST_P(MenuKeys, MoveTheSelection) {
  const Move& m = GetParam();
  ReaderRun run(MenuIssue(m.N, 10));
  platform::QueueKeys(m.Keys.data(), int(m.Keys.size()));
  ASSERT_FALSE(run.Run().Ended);
  // No Enter is needed: the script ends inside the menu, and the selection is read there.
  EXPECT_EQ(viewer::Viewer->SelectedSection, m.Selected);
}

// The selection starts on entry 1, so n Downs put it on entry n + 1 before the keys in then.
std::vector<ScriptKey> Downs(int n, std::vector<ScriptKey> then) {
  std::vector<ScriptKey> keys(size_t(n), Ext(kDown));
  keys.insert(keys.end(), then.begin(), then.end());
  return keys;
}

// Left and Right keep the row and wrap round at the outer columns. Where the last column is too
// short they take its last entry: Right from 10 of 19 gives 19, Left from 19 of 56 gives 56. In
// the 34 case Right from entry 12 lands on 12 + 12 = 24, the top of column 3, because column 2 has
// only 11 rows.
INSTANTIATE_TEST_SUITE_P(
    Viewer, MenuKeys,
    ::testing::Values(
        // One column: wrapping, Home and End; Left and Right do nothing.
        Move{6, {Ext(kUp)}, 6}, Move{6, {Ext(kUp), Ext(kDown)}, 1}, Move{6, {Ext(kEnd)}, 6},
        Move{6, {Ext(kEnd), Ext(kHome)}, 1}, Move{6, {Ext(kDown), Ext(kLeft), Ext(kRight)}, 2},
        Move{6, {Key('x'), Key(9), Ext(kDown)}, 2},
        // Two columns, c1 = 10.
        Move{19, Downs(9, {Ext(kRight)}), 19}, Move{19, Downs(14, {Ext(kLeft)}), 5},
        Move{19, Downs(2, {Ext(kLeft)}), 13}, Move{19, {Ext(kRight)}, 11},
        // Three columns of 19, 19 and 18.
        Move{56, {Ext(kLeft)}, 39}, Move{56, Downs(19, {Ext(kLeft)}), 1},
        Move{56, Downs(39, {Ext(kLeft)}), 21}, Move{56, Downs(18, {Ext(kLeft)}), 56},
        Move{56, {Ext(kRight)}, 20}, Move{56, Downs(19, {Ext(kRight)}), 39},
        Move{56, {Ext(kEnd), Ext(kRight)}, 18}, Move{56, {Ext(kEnd), Ext(kLeft)}, 37},
        // Three columns of 12, 11 and 11: Right from the end of column 1.
        Move{34, Downs(11, {Ext(kRight)}), 24}, Move{34, Downs(33, {Ext(kRight)}), 11}));

TEST(Menu, EnterJumpsAndEscKeepsThePlace) {
  ReaderRun run(MenuIssue(6, 10));
  run.Keys({kEnter});  // the section being read (line 1 counts as section 1)
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(viewer::Viewer->TopLine, 2);
  // PromptEndKey tells how the menu was left: 0 after Enter, 27 after Esc.
  EXPECT_EQ(console::Keyboard->PromptEndKey, 0);
  EXPECT_EQ(Row(2, 9, 12), "L002");

  run.Keys({Ext(kPgDn), Key('m'), Ext(kDown), kEsc});
  run.Continue();
  EXPECT_EQ(viewer::Viewer->TopLine, 24);
  EXPECT_EQ(console::Keyboard->PromptEndKey, 27);
  EXPECT_EQ(Row(2, 9, 12), "L024");

  // The bar comes back on the entry last chosen, not on the section read.
  run.Keys({Key('M')});
  run.Continue();
  EXPECT_EQ(viewer::Viewer->SelectedSection, 2);
  EXPECT_TRUE(AttrsAre(12, 36, 45, 0x30));
  EXPECT_TRUE(AttrsAre(11, 36, 45, 0x1F));
  // (The script ended inside the menu; the loop opens it again.)
  run.Keys({Key('M'), Ext(kDown), kEnter});
  run.Continue();
  EXPECT_EQ(viewer::Viewer->TopLine, 6);
  EXPECT_EQ(Row(1, 1, 10), "Test Issue");
  EXPECT_EQ(Row(25, 1, 4), " L: ");
  EXPECT_FALSE(platform::CurrentView().CursorVisible);
}

}  // namespace
}  // namespace viewertest
