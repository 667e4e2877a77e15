// Where the window shows each character of a line's search text, worked out
// by hand from the window's layout.
#include "search/highlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_issue.h"

namespace {

// Only the listed indexes are compared. One may lie past the end of the text, where the answer
// must be 0.
struct Case {
  const char* what;
  std::string stored;
  uint8_t offset;
  std::vector<std::pair<int, int>> expected;  // text index -> column (0: not shown)
};

// Loads all cases as one document, so they share the base's margin and phrases. Case i is asked
// for as line i + 1, which holds only while base brings no lines of its own.
void Check(const std::vector<Case>& cases, const fixture::Doc& base) {
  fixture::Doc d = base;
  for (const Case& c : cases) d.Lines.push_back(c.stored);
  fixture::Load(d);
  for (size_t i = 0; i < cases.size(); ++i) {
    // Left uninitialised, so even the zeros expected past the end of a text must be written by
    // MatchColumns.
    uint8_t columns[256];
    search::MatchColumns(uint16_t(i + 1), cases[i].offset, columns);
    for (auto [t, col] : cases[i].expected)
      EXPECT_EQ(columns[t], col) << cases[i].what << ", character " << t;
  }
}

// An offset is subtracted from the column: at offset 9, index 2 lands in 9 + 2 - 9 = 2, while
// index 1 would land in column 1, under the mark, and so gets 0.
TEST(MatchColumns, PlainLines) {
  fixture::Doc d;
  d.LeftMargin = 8;
  std::string full(72, 'a');  // display columns 9..80 exactly
  Check({
      {"plain", "Hello world", 0, {{0, 9}, {6, 15}, {10, 19}, {11, 0}}},
      {"screen-only", "-C-abc", 0, {{0, 0}, {2, 0}, {3, 9}, {5, 11}}},
      {"marker", "[X:run]Text", 0, {{6, 0}, {7, 9}, {10, 12}}},
      {"marker bracket at 3", "[X]ab]c", 0, {{2, 0}, {3, 9}, {6, 12}}},
      {"emphasis takes no column", "a\x06" "b\x05" "c", 0, {{0, 9}, {1, 10}, {2, 11}}},
      {"tab", "a\tb", 0, {{0, 9}, {1, 10}, {8, 17}, {9, 18}}},
      {"page mark", "a~b", 0, {{0, 9}, {1, 0}, {2, 10}}},
      {"form feed", "a\x0C" "b", 0, {{1, 10}, {2, 11}}},
      {"80 columns: no mark", full, 0, {{70, 79}, {71, 80}}},
      {"82 columns: mark in 80", full + "bc", 0, {{70, 79}, {71, 0}, {72, 0}}},
      {"81 columns", full + "b", 0, {{71, 80}, {72, 0}}},
      {"offset 1", "abc", 1, {{0, 8}, {2, 10}}},
      {"offset 9: second char under the mark", "abcdef", 9, {{0, 0}, {1, 0}, {2, 2}}},
      {"offset 12: tab crosses the edge", "\tab", 12,
       {{3, 0}, {4, 0}, {5, 2}, {7, 4}, {8, 5}, {9, 6}}},
      {"offset 12 with -C-", "-C-\tab", 12, {{0, 0}, {8, 2}, {11, 5}}},
      {"line left of the window", "ab", 20, {{0, 0}, {1, 0}}},
  }, d);
}

// A phrase is shown whole or not at all, but its letters keep their text indexes. After 69 x's,
// six letters would need columns 78 to 83, so they get 0 and Z, index 75, takes column 78.
TEST(MatchColumns, Phrases) {
  fixture::Doc d;
  d.LeftMargin = 8;
  d.PhraseCoding = 1;
  d.Phrases = {"run", "abcdef"};
  std::string lead(69, 'x');  // columns 9..77
  Check({
      {"phrase inside a marker", "[X:\x7F]Go", 0, {{6, 0}, {7, 9}, {8, 10}}},
      {"phrase", "a\x80z", 0, {{0, 9}, {1, 10}, {6, 15}, {7, 16}}},
      {"phrase that does not fit", lead + "\x80Z", 0, {{68, 77}, {69, 0}, {74, 0}, {75, 78}}},
      {"phrase crossing the edge", "\x80z", 10, {{0, 0}, {5, 0}, {6, 5}}},
      {"literal line", "\x01\x80z", 0, {{0, 9}, {1, 10}}},
  }, d);
}

TEST(MatchColumns, PictureLines) {
  fixture::Doc d;
  d.LeftMargin = 8;
  // Runs (0x1F, 'A', 3) and (0x07, 'B', 2).
  std::string runs = std::string("\x1B\x1F" "A\x03\x07" "B\x02", 7);
  // The A's are indexes 0 to 2 and the B's 3 and 4, counted from column 1 despite the margin of 8.
  Check({
      {"no offset: from column 1", runs, 0, {{0, 1}, {2, 3}, {3, 4}, {4, 5}}},
      {"offset 1", runs, 1, {{0, 0}, {1, 0}, {2, 2}, {3, 3}, {4, 4}}},
      {"offset 2", runs, 2, {{2, 0}, {3, 2}, {4, 3}}},
      {"picture beginning -C- is laid out", std::string("\0-\x01" "C\x01-\x01", 7), 0,
       {{0, 1}, {1, 2}, {2, 3}}},
  }, d);
}

}  // namespace
