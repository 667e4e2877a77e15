// The text window: how one line is laid out on its row, and the movements.
#include <gtest/gtest.h>

#include "document/image.h"
#include "run_reader.h"

namespace viewertest {
namespace {

constexpr uint8_t kNormal = 0x07, kBold = 0x0E, kItalic = 0x0C, kUnder = 0x0A;  // scheme 0
const std::string kL = "\xAE", kR = "\xAF";

// Shows the issue (no sections, so the first page at once) and stops at the
// first key wait; rows can then be drawn again at any offset.
class DrawLine : public ::testing::Test {
 protected:
  void Start(const TestIssue& issue) {
    run_ = std::make_unique<ReaderRun>(issue);
    ASSERT_FALSE(run_->Run().Ended);
  }
  std::string Draw(uint16_t line, uint8_t offset, uint8_t row = 2) {
    viewer::Viewer->HorizontalOffset = offset;
    viewer::DrawTextLine(line, row);
    return Row(row);
  }
  std::unique_ptr<ReaderRun> run_;
};

TEST_F(DrawLine, MarginsOffsetsAndMarks) {
  TestIssue t;
  const std::string text72(72, 'a'), text73 = text72 + "b", text74 = text73 + "c";
  t.Lines = {"abcd", text72, text73, text74, "ab"};
  Start(t);
  struct Case {
    uint16_t Line;
    uint8_t Offset;
    std::string Expected;
  } cases[] = {
      {1, 0, Blanks(8) + "abcd" + Blanks(68)},
      // The margin shrinks: text in column 8, the mark in 1, 2-7 blank.
      {1, 1, kL + Blanks(6) + "abcd" + Blanks(69)},
      // First character hidden, second under the mark, third in column 2.
      {1, 9, kL + "cd" + Blanks(77)},
      // Offset exactly at the line's end, and past it.
      {1, 12, kL + Blanks(79)},
      {5, 20, kL + Blanks(79)},
      // 80 display columns: no mark; 81: the first 80, no mark; 82: the mark.
      {2, 0, Blanks(8) + text72},
      {3, 0, Blanks(8) + text72},
      {4, 0, Blanks(8) + text72.substr(0, 71) + kR},
      // Scrolled by one, the 81-column line just fits.
      {3, 1, kL + Blanks(6) + text73},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.Line) + " offset " + std::to_string(c.Offset));
    EXPECT_EQ(Draw(c.Line, c.Offset), c.Expected);
  }
}

TEST_F(DrawLine, TabsPhrasesAndHiddenPrefixes) {
  TestIssue t;
  t.Phrases = {{130, "PHRASE"}, {200, "xy"}};
  const std::string to75(66, 'a'), to73(64, 'a'), to78(69, 'a');
  t.Lines = {
      to75 + "\tyz",             // 1: tab in column 75, more text behind it
      to73 + "\t",               // 2: tab in column 73
      to78 + "\x82k",            // 3: a six-character phrase at column 78
      "a\tb",                    // 4: a tab is always eight columns
      "-C-hidden prefix",        // 5
      "[Xlinedemo /s]Run it",    // 6
      "\x01\xC8z",               // 7: literal line: 200 is a character
      "\xC8z",                   // 8: plain line: 200 is a phrase
      "a~b\x0C" "c",             // 9: page mark takes no column, form feed is a blank
      "\x82\x82",                // 10: a phrase across the left edge
  };
  Start(t);
  EXPECT_EQ(Draw(1, 0), Blanks(8) + to75 + Blanks(5) + kR);
  EXPECT_EQ(Draw(2, 0), Blanks(8) + to73 + Blanks(8));
  EXPECT_EQ(Draw(3, 0), Blanks(8) + to78 + "k" + Blanks(2));
  EXPECT_EQ(Draw(4, 0), Blanks(8) + "a" + Blanks(8) + "b" + Blanks(62));
  EXPECT_EQ(Draw(5, 0), Blanks(8) + "hidden prefix" + Blanks(59));
  EXPECT_EQ(Draw(6, 0), Blanks(8) + "Run it" + Blanks(66));
  EXPECT_EQ(Draw(7, 0), Blanks(8) + "\xC8z" + Blanks(70));
  EXPECT_EQ(Draw(8, 0), Blanks(8) + "xyz" + Blanks(69));
  EXPECT_EQ(Draw(9, 0), Blanks(8) + "ab c" + Blanks(68));
  // The first phrase covers display columns 9-14; at offset 10 its last
  // four columns show as blanks and the second phrase follows whole.
  EXPECT_EQ(Draw(10, 10), kL + Blanks(3) + "PHRASE" + Blanks(70));
  // A tab across the left edge shows as blanks too.
  EXPECT_EQ(Draw(4, 12), kL + Blanks(4) + "b" + Blanks(74));
}

TEST_F(DrawLine, ClippedWritesNeverSpillIntoTheNextRow) {
  TestIssue t;
  const std::string to75(66, 'a');
  t.Lines = {to75 + "\t", std::string("\x00#\x03", 3), std::string("\x00-\xC8", 3)};
  Start(t);
  // Row 3 holds line 2: "###" from column 1.
  ASSERT_EQ(Row(3, 1, 3), "###");
  Draw(1, 0, 2);
  EXPECT_EQ(Row(3, 1, 3), "###");
  // A run of 200 that crosses the left edge fills the row and stops there.
  EXPECT_EQ(Draw(3, 1, 2), kL + std::string(79, '-'));
  EXPECT_EQ(Row(3, 1, 3), "###");
}

TEST_F(DrawLine, EmphasisColours) {
  TestIssue t;
  t.Lines = {"n\x06" "b\x05n\x10i\x11n\x03u\x04n", "\x06" "bold", "next"};
  Start(t);
  Draw(1, 0);
  const uint8_t expected[] = {kNormal, kBold, kNormal, kItalic, kNormal, kUnder, kNormal};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(Attr(9 + i, 2), expected[i]) << "column " << 9 + i;
  EXPECT_EQ(Row(2, 9, 15), "nbninun");
  // Bold to the end of the line paints the rest of the row; the margin and
  // the next line stay normal.
  EXPECT_TRUE(AttrsAre(3, 1, 8, kNormal));
  EXPECT_TRUE(AttrsAre(3, 9, 80, kBold));
  EXPECT_TRUE(AttrsAre(4, 1, 80, kNormal));
  // Emphasis in the hidden part has no effect.
  Draw(2, 9, 3);
  EXPECT_EQ(Row(3, 1, 4), kL + "ld ");
  EXPECT_TRUE(AttrsAre(3, 1, 80, kNormal));
}

TEST_F(DrawLine, PictureRuns) {
  TestIssue t;
  t.Lines = {
      std::string("\x1B\x1F" "A\x05\x07\x01\x02", 7),          // two runs with attributes
      std::string("\x00=\x00\x00" "2", 5),                      // no attributes; count escape 10
      std::string("\x1B\x1E\x00\x00" "3\x02", 6),               // character escape 13
      std::string("\x00-d", 3),                                 // 100 columns: no mark
  };
  Start(t);
  EXPECT_EQ(Draw(1, 0), "AAAAA\x01\x01" + Blanks(73));
  EXPECT_TRUE(AttrsAre(2, 1, 5, 0x1F));
  EXPECT_TRUE(AttrsAre(2, 6, 80, kNormal));
  EXPECT_EQ(Draw(2, 0), std::string(10, '=') + Blanks(70));
  EXPECT_TRUE(AttrsAre(2, 1, 80, kNormal));
  EXPECT_EQ(Draw(3, 0), "\x0D\x0D" + Blanks(78));
  EXPECT_TRUE(AttrsAre(2, 1, 2, 0x1E));
  EXPECT_EQ(Draw(4, 0), std::string(80, '-'));
  // A run across the left edge shows its remaining cells.
  EXPECT_EQ(Draw(1, 2), kL + "AA\x01\x01" + Blanks(75));
  EXPECT_TRUE(AttrsAre(2, 2, 3, 0x1F));
}

TEST_F(DrawLine, PlainRulesOffWithoutPhraseCoding) {
  TestIssue t;
  t.PhraseCoding = 0;
  t.Phrases = {{200, "xy"}};
  t.Lines = {"\x01\xC8z"};
  Start(t);
  EXPECT_EQ(Draw(1, 0), Blanks(8) + "\x01\xC8z" + Blanks(69));
}

TEST_F(DrawLine, LinesOfBothChunksAndPastTheEnd) {
  TestIssue t;
  t.Lines = {"first", "second", "third"};
  t.FirstChunkLastLine = 1;
  Start(t);
  EXPECT_EQ(Row(2, 9, 13), "first");
  EXPECT_EQ(Row(3, 9, 14), "second");
  EXPECT_EQ(Row(4, 9, 13), "third");
  // Rows past the end stay blank, without the mark, when scrolled sideways.
  EXPECT_EQ(Draw(4, 3, 5), Blanks(80));
  EXPECT_TRUE(AttrsAre(5, 1, 80, kNormal));
}

// The movements, by the window's top line after a few keys.
struct Movement {
  int Downs;
  uint8_t Key;
  int Top;
};

class Movements : public ::testing::TestWithParam<Movement> {};

TEST_P(Movements, HundredLinesOnTwentyFiveRows) {
  const Movement m = GetParam();
  ReaderRun run(TestIssue::Numbered(100));
  run.Repeat(Ext(kDown), m.Downs).Keys({Ext(m.Key)});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(viewer::Viewer->TopLine, m.Top);
  EXPECT_EQ(Row(2, 9, 12), LineLabel(m.Top));
  if (m.Top + 22 <= 100) {
    EXPECT_EQ(Row(24, 9, 12), LineLabel(m.Top + 22));
  } else {
    EXPECT_EQ(Row(24), Blanks(80));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Geometry, Movements,
    ::testing::Values(Movement{76, kPgDn, 99},   // two lines left on screen
                      Movement{77, kPgDn, 78},   // last line already shown: nothing
                      Movement{77, kDown, 78},   // the same for one line
                      Movement{0, kEnd, 78},     // line 100 on row 24
                      Movement{21, kPgUp, 1}, Movement{22, kPgUp, 1}, Movement{23, kPgUp, 2},
                      Movement{5, kUp, 5}, Movement{0, kUp, 1}, Movement{40, kHome, 1},
                      Movement{0, 0x84, 1}, Movement{0, 0x76, 78}));

TEST(ShortDocument, NoMovementPastTheWindow) {
  ReaderRun run(TestIssue::Numbered(5));
  run.Keys({Ext(kDown), Ext(kPgDn), Ext(kEnd), Key(' ')});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(viewer::Viewer->TopLine, 1);
  EXPECT_EQ(Row(6, 9, 12), "L005");
  for (int r = 7; r <= 24; ++r) EXPECT_EQ(Row(r), Blanks(80)) << "row " << r;
}

TEST(LineScroll, ScrollsTheWindowAndDrawsTheNewLine) {
  TestIssue t = TestIssue::Numbered(60);
  t.Lines[23] = "\x06" "bold line 24";
  ReaderRun run(t);
  run.Keys({Ext(kDown), Key(' ')});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(Row(2, 9, 12), "L003");
  EXPECT_EQ(Row(23, 9, 20), "bold line 24");
  EXPECT_TRUE(AttrsAre(23, 9, 80, kBold));
  EXPECT_EQ(Row(24, 9, 12), "L025");
  EXPECT_TRUE(AttrsAre(24, 1, 80, kNormal));
  // The bars stay where they were.
  EXPECT_EQ(Row(1, 1, 10), "Test Issue");
  EXPECT_EQ(Row(25, 1, 4), " L: ");
  run.Keys({Ext(kUp), Ext(kUp), Ext(kUp)});
  ASSERT_FALSE(run.Continue().Ended);
  EXPECT_EQ(viewer::Viewer->TopLine, 1);
  EXPECT_EQ(Row(2, 9, 12), "L001");
  EXPECT_EQ(Row(24, 9, 12), "L023");
}

// A one-line movement moves the rows already drawn and draws only the new
// one; a movement that cannot be made draws nothing.  Changing a line's
// stored bytes behind the viewer's back shows which rows were drawn again.
TEST(LineScroll, DrawsOnlyTheNewRow) {
  ReaderRun run(TestIssue::Numbered(100));
  ASSERT_FALSE(run.Run().Ended);
  auto mark = [](int line) {
    document::SelectChunk(uint16_t(line));
    document::ChunkBytes(1)[document::Header().LineIndex[line]] = 'X';
  };
  mark(10);
  mark(24);
  run.Keys({Ext(kDown)});
  run.Continue();
  EXPECT_EQ(Row(10, 9, 12), "L010");  // moved up, not drawn again
  EXPECT_EQ(Row(24, 9, 12), "X024");  // the new row, drawn from the document
  run.Keys({Ext(kUp)});
  run.Continue();
  EXPECT_EQ(Row(11, 9, 12), "L010");
  run.Keys({Ext(kEnd)});
  run.Continue();
  mark(90);
  run.Keys({Ext(kPgDn), Ext(kDown), Ext(kLeft)});
  run.Continue();
  EXPECT_EQ(Row(14, 9, 12), "L090");
  run.Keys({Ext(kPgUp)});
  run.Continue();
  EXPECT_EQ(viewer::Viewer->TopLine, 56);
  run.Keys({Ext(kPgDn)});
  run.Continue();
  EXPECT_EQ(Row(14, 9, 12), "X090");
}

TEST(SidewaysScroll, StepsAndLimits) {
  TestIssue t;
  t.Lines = {"abcdefghij"};
  struct Case {
    std::vector<ScriptKey> Keys;
    int Offset;
  } cases[] = {
      {{Key(9), Ext(kLeft)}, 7},
      {{Ext(kRight), Ext(kRight), Ext(kRight), Ext(kRight), Ext(kRight), Ext(0x53)}, 0},
      {{Key(9), Ext(0x0F)}, 0},
      {{Ext(0x74), Ext(0x54)}, 16},
      {{Ext(0x74), Ext(0x54), Ext(0x73)}, 8},
      {{Ext(kLeft)}, 0},
  };
  for (const Case& c : cases) {
    ReaderRun run(t);
    platform::QueueKeys(c.Keys.data(), int(c.Keys.size()));
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(viewer::Viewer->HorizontalOffset, c.Offset);
  }
  // Up to 185 both right movements go on; past it neither does.
  ReaderRun run(t);
  run.Repeat(Key(9), 23).Keys({Ext(kRight)});
  ASSERT_FALSE(run.Run().Ended);
  ASSERT_EQ(viewer::Viewer->HorizontalOffset, 185);
  run.Keys({Key(9)});
  run.Continue();
  EXPECT_EQ(viewer::Viewer->HorizontalOffset, 193);
  run.Keys({Key(9), Ext(kRight)});
  run.Continue();
  EXPECT_EQ(viewer::Viewer->HorizontalOffset, 193);
  run.Keys({Ext(kLeft), Ext(kLeft), Ext(kLeft), Ext(kLeft), Ext(kLeft), Ext(kLeft), Ext(kLeft),
            Ext(kRight)});
  run.Continue();
  EXPECT_EQ(viewer::Viewer->HorizontalOffset, 186);
  run.Keys({Ext(kRight)});
  run.Continue();
  EXPECT_EQ(viewer::Viewer->HorizontalOffset, 186);
  EXPECT_EQ(Row(2), kL + Blanks(79));
}

TEST(TallScreens, WindowFollowsTheRowCount) {
  for (int rows : {43, 50}) {
    SCOPED_TRACE(rows);
    ReaderRun run(TestIssue::Numbered(100), rows);
    run.Keys({Ext(kEnd)});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(viewer::Viewer->TopLine, 100 - (rows - 3));
    EXPECT_EQ(Row(rows - 1, 9, 12), "L100");
    EXPECT_EQ(Row(rows, 1, 4), " L: ");
    run.Keys({Ext(kPgUp), Ext(kDown)});
    run.Continue();
    EXPECT_EQ(viewer::Viewer->TopLine, 100 - 2 * (rows - 3) + 1);
  }
}

}  // namespace
}  // namespace viewertest
