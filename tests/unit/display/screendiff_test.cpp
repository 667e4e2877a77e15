// The shown-cells diff the display back ends draw from.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/screendiff.h"

using platform::AfterChild;
using platform::kScreenColumns;
using platform::ScreenScroll;
using platform::ShownScreen;
using platform::VideoView;

namespace {

// A text screen of rows rows; row r reads "row r" in attribute 0x1F.
struct Screen {
  uint8_t Cells[platform::kScreenBytes] = {};
  int Rows;
  bool Blink = false;
  explicit Screen(int rows) : Rows(rows) {
    for (int r = 0; r < platform::kMaxScreenRows; ++r) Write(r, 0, ("row " + std::to_string(r)).c_str());
  }
  void Write(int row, int column, const char* text, uint8_t attr = 0x1F) {
    for (int c = 0; c < kScreenColumns; ++c) {
      uint8_t* cell = Cells + (row * kScreenColumns + c) * 2;
      if (c >= column && *text) {
        cell[0] = uint8_t(*text++);
        cell[1] = attr;
      } else if (c >= column && column == 0) {
        cell[0] = ' ';
        cell[1] = attr;
      }
    }
  }
  VideoView View() const {
    VideoView v{};
    v.Cells = Cells;
    v.Rows = Rows;
    v.TextMode = true;
    v.Mode = 3;
    v.Blink = Blink;
    return v;
  }
  // Rows top..bottom move up by one; the new bottom row reads text.
  void ScrollUp(int top, int bottom, const char* text) {
    std::memmove(Cells + top * 160, Cells + (top + 1) * 160, size_t(bottom - top) * 160);
    Write(bottom, 0, text);
  }
};

// The changed columns of every row, as "row:first-last" items.
std::string Spans(const ShownScreen& shown, const VideoView& view) {
  std::string out;
  for (int r = 0; r < view.Rows; ++r) {
    int first, last;
    if (shown.ChangedSpan(view, r, first, last))
      out += std::string(out.empty() ? "" : " ").append(std::to_string(r)) + ":" + std::to_string(first) + "-" + std::to_string(last);
  }
  return out;
}

}  // namespace

TEST(ShownScreen, FirstScreenIsAClearedRepaintAndThenOnlyChangesGoOut) {
  Screen s(25);
  ShownScreen shown;
  ShownScreen::Update u = shown.Compare(s.View(), false);
  EXPECT_TRUE(u.Changed && u.Repaint && u.Clear);
  shown.Record(s.View(), false);

  u = shown.Compare(s.View(), false);
  EXPECT_FALSE(u.Changed || u.Repaint || u.Clear);
  EXPECT_EQ(Spans(shown, s.View()), "");

  s.Write(3, 10, "ab");
  s.Write(20, 79, "z", 0x1E);
  u = shown.Compare(s.View(), false);
  EXPECT_TRUE(u.Changed);
  EXPECT_FALSE(u.Repaint || u.Clear);
  EXPECT_EQ(Spans(shown, s.View()), "3:10-12 20:79-80");
  EXPECT_EQ(shown.ChangedRows(s.View()), 2);
}

TEST(ShownScreen, AnotherSizeOrLookRepaintsAndFewerRowsClearFirst) {
  struct Case {
    const char* what;
    int rows;
    bool blink, mono;
    bool clear;
  } cases[] = {
      {"more rows", 50, false, false, false},
      {"fewer rows", 24, false, false, true},
      {"blink instead of bright", 25, true, false, false},
      {"monochrome adapter", 25, false, true, false},
  };
  for (const Case& c : cases) {
    Screen s(25);
    ShownScreen shown;
    shown.Compare(s.View(), false);
    shown.Record(s.View(), false);
    s.Rows = c.rows;
    s.Blink = c.blink;
    ShownScreen::Update u = shown.Compare(s.View(), c.mono);
    EXPECT_TRUE(u.Changed && u.Repaint) << c.what;
    EXPECT_EQ(u.Clear, c.clear) << c.what;
    EXPECT_EQ(Spans(shown, s.View()).substr(0, 6), "0:0-80") << c.what;
  }
}

TEST(ShownScreen, ForgottenScreenIsRepaintedFromClear) {
  Screen s(25);
  ShownScreen shown;
  shown.Compare(s.View(), false);
  shown.Record(s.View(), false);
  shown.Forget();
  ShownScreen::Update u = shown.Compare(s.View(), false);
  EXPECT_TRUE(u.Changed && u.Repaint && u.Clear);
}

TEST(ShownScreen, AfterAChildAMessageGoesOverItsOutputAndTheNextScreenRepaints) {
  Screen s(25);
  ShownScreen shown;
  shown.Compare(s.View(), false);
  shown.Record(s.View(), false);

  // No change at all: the child's output stays, nothing goes out.
  shown.ChildWrote();
  EXPECT_FALSE(shown.Compare(s.View(), false).Changed);
  EXPECT_EQ(shown.Child(), AfterChild::Overlay);

  // A message on one row: only it goes out, over the child's words.
  s.Write(24, 0, "Press a key");
  ShownScreen::Update u = shown.Compare(s.View(), false);
  EXPECT_TRUE(u.Changed);
  EXPECT_FALSE(u.Repaint || u.Clear);
  EXPECT_EQ(Spans(shown, s.View()), "24:0-11");
  shown.Record(s.View(), false);
  EXPECT_EQ(shown.Child(), AfterChild::Repaint);

  // Then the program's own screen, however small its change: all of it.
  s.Write(24, 0, "row 24");
  u = shown.Compare(s.View(), false);
  EXPECT_TRUE(u.Changed && u.Repaint && u.Clear);
  shown.Record(s.View(), false);
  EXPECT_EQ(shown.Child(), AfterChild::None);
  EXPECT_FALSE(shown.Compare(s.View(), false).Changed);
}

TEST(ShownScreen, AfterAChildMostRowsChangedIsTheProgramsOwnScreen) {
  Screen s(25);
  ShownScreen shown;
  shown.Compare(s.View(), false);
  shown.Record(s.View(), false);
  shown.ChildWrote();
  for (int r = 0; r < 13; ++r) s.Write(r, 0, "redrawn");
  ShownScreen::Update u = shown.Compare(s.View(), false);
  EXPECT_TRUE(u.Repaint && u.Clear);
  EXPECT_EQ(shown.Child(), AfterChild::None);
}

TEST(ShownScreen, FindsTheMovedBlockAndLeavesOnlyTheNewRowsToSend) {
  Screen s(25);
  ShownScreen shown;
  shown.Compare(s.View(), false);
  shown.Record(s.View(), false);
  // A text window of rows 1-23 goes down one line; the status row changes.
  s.ScrollUp(1, 23, "the new line");
  s.Write(24, 5, "7%");
  shown.Compare(s.View(), false);
  ScreenScroll scroll = shown.FindScroll(s.View(), 2);
  EXPECT_EQ(scroll.Top, 1);
  EXPECT_EQ(scroll.Bottom, 23);
  EXPECT_EQ(scroll.Lines, 1);
  shown.ApplyScroll(scroll);
  EXPECT_EQ(Spans(shown, s.View()), "23:0-80 24:5-7");
  shown.Record(s.View(), false);

  // And back up: rows 1-23 move down, row 1 is new.
  std::memmove(s.Cells + 2 * 160, s.Cells + 1 * 160, 22 * 160);
  s.Write(1, 0, "the line above");
  shown.Compare(s.View(), false);
  scroll = shown.FindScroll(s.View(), 2);
  EXPECT_EQ(scroll.Top, 1);
  EXPECT_EQ(scroll.Bottom, 23);
  EXPECT_EQ(scroll.Lines, -1);
  shown.ApplyScroll(scroll);
  EXPECT_EQ(Spans(shown, s.View()), "1:0-80");
}

TEST(ShownScreen, NoScrollWhenTooFewRowsWouldBeSavedOrOnARepaint) {
  Screen s(25);
  ShownScreen shown;
  shown.Compare(s.View(), false);
  EXPECT_EQ(shown.FindScroll(s.View(), 1).Lines, 0);  // nothing shown yet
  shown.Record(s.View(), false);
  s.ScrollUp(10, 12, "new");  // rows 10 and 11 moved
  shown.Compare(s.View(), false);
  EXPECT_EQ(shown.FindScroll(s.View(), 3).Lines, 0);
  EXPECT_EQ(shown.FindScroll(s.View(), 2).Lines, 1);
}

TEST(ShownScreen, ARowWrittenAsTheScreenScrolledMovesWithIt) {
  // A question on the last row, "^C" written after it, and the line end
  // scrolling the whole screen: the question's row moved, only "^C" is new.
  Screen s(25);
  s.Write(24, 0, "  Quit? (Y/N) ");
  ShownScreen shown;
  shown.Compare(s.View(), false);
  shown.Record(s.View(), false);
  s.Write(24, 14, "^C");
  s.ScrollUp(0, 24, "");
  shown.Compare(s.View(), false);
  ScreenScroll scroll = shown.FindScroll(s.View(), 2);
  EXPECT_EQ(scroll.Top, 0);
  EXPECT_EQ(scroll.Bottom, 24);
  EXPECT_EQ(scroll.Lines, 1);
  shown.ApplyScroll(scroll);
  EXPECT_EQ(Spans(shown, s.View()), "23:14-16 24:0-80");

  // With the blank row known as blank, only "^C" differs.
  const uint8_t blank[2] = {' ', 0x1F};
  Screen t(25);
  t.Write(24, 0, "  Quit? (Y/N) ");
  ShownScreen again;
  again.Compare(t.View(), false);
  again.Record(t.View(), false);
  t.Write(24, 14, "^C");
  t.ScrollUp(0, 24, "");
  again.Compare(t.View(), false);
  again.ApplyScroll(again.FindScroll(t.View(), 2), blank);
  EXPECT_EQ(Spans(again, t.View()), "23:14-16");
}
