// Finding text: the questions, the scan's outcomes and the painted match.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

using namespace harness;
using search::Search;

constexpr uint8_t kFound = 0x30;

fixture::Doc Lines(int count, std::vector<std::pair<int, std::string>> special,
                   std::vector<uint16_t> sections = {}) {
  fixture::Doc d = fixture::Numbered(count);
  for (auto& [n, text] : special) d.Lines[size_t(n - 1)] = text;
  d.Sections = sections;
  return d;
}

// The columns of row painted in the found colour.
std::vector<int> Painted(int row) {
  std::vector<int> cols;
  for (int c = 1; c <= 80; ++c)
    if (AttrAt(c, row) == kFound) cols.push_back(c);
  return cols;
}
std::vector<int> Span(int from, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(from + i);
  return v;
}

void NewSearch(const std::string& text, const std::string& scope = "G") {
  Keys(text + "\r" + scope);
  EXPECT_TRUE(Drive([] { search::FindText(false); }));
}

bool LineKindFlagsClear() {
  const document::DecoderState& d = *document::Decoder;
  return !d.RunsHaveAttr && !d.RunsNoAttr && !d.PictureLine;
}

TEST(Search, MatchOnRow12PaintedWhereShown) {
  Start(Lines(300, {{200, std::string("\0x\x05", 3)}, {201, "This has the Needle in it"}}));
  NewSearch("needle");
  EXPECT_EQ(viewer::Viewer->TopLine, 191);
  EXPECT_EQ(RowText(12, 9, 25), "This has the Needle in it");
  // "Needle" is at position 14 of the text: columns 8 + 14 onwards.
  EXPECT_EQ(Painted(12), Span(22, 6));
  EXPECT_EQ(Search->ResumeLine, 202);
  EXPECT_TRUE(Search->RepeatOnEnter);
  EXPECT_TRUE(StatusLineShown());
  EXPECT_TRUE(LineKindFlagsClear());
  EXPECT_FALSE(CursorShown());
}

TEST(Search, EarlyLinesStandHigher) {
  Start(Lines(300, {{5, "find ME"}}));
  NewSearch("me");
  EXPECT_EQ(viewer::Viewer->TopLine, 1);
  EXPECT_EQ(Painted(6), Span(14, 2));
  Start(Lines(300, {{11, "find ME"}}));
  NewSearch("me");
  EXPECT_EQ(viewer::Viewer->TopLine, 1);
  EXPECT_EQ(Painted(12), Span(14, 2));
}

TEST(Search, TheQuestions) {
  Start(Lines(30, {}));
  Keys("abc\r");
  EXPECT_FALSE(Drive([] { search::FindText(false); }));
  EXPECT_EQ(RowText(25, 1, 31), " <G>lobal or <L>ocal search? G ");
  EXPECT_EQ(Cursor(), std::make_pair(30, 25));
  EXPECT_TRUE(CursorShown());
  EXPECT_EQ(AttrAt(2, 25), console::Scheme->PromptAttr);

  // Esc at the text prompt: nothing searched, Enter no longer repeats.
  Start(Lines(30, {{3, "abc"}}));
  Search->RepeatOnEnter = true;
  Keys("abc\x1B");
  EXPECT_TRUE(Drive([] { search::FindText(false); }));
  EXPECT_FALSE(Search->RepeatOnEnter);
  EXPECT_EQ(Search->ResumeLine, 0);
  EXPECT_TRUE(StatusLineShown());

  // Esc at the scope question: the text and the range stay, nothing found.
  Start(Lines(30, {{3, "abc"}}, {10, 20}));
  document::Decoder->PictureLine = true;
  Keys("abc\rxL");  // x is ignored
  EXPECT_TRUE(Drive([] { search::FindText(false); }));
  EXPECT_FALSE(Search->Global);
  Start(Lines(30, {{3, "abc"}}, {10, 20}));
  document::Decoder->PictureLine = true;
  viewer::Viewer->TopLine = 12;
  Keys("abc\r\x1B");
  EXPECT_TRUE(Drive([] { search::FindText(false); }));
  EXPECT_EQ(Search->Text.View(), "abc");
  EXPECT_EQ(Search->Pattern.View(), "ABC");
  EXPECT_TRUE(Search->RepeatOnEnter);
  EXPECT_TRUE(Search->Global);
  EXPECT_EQ(Search->FirstLine, 1);
  EXPECT_EQ(Search->LastLine, 30);
  EXPECT_EQ(Search->ResumeLine, 0);
  EXPECT_EQ(viewer::Viewer->TopLine, 12);
  EXPECT_TRUE(LineKindFlagsClear());
}

TEST(Search, FoldsOnlyAToZ) {
  Start(Lines(30, {{4, "x aBc y"}, {6, "\x80"}}));  // 128 is a capital C cedilla
  NewSearch("abc");
  EXPECT_EQ(Search->ResumeLine, 5);
  // A lower-case c cedilla (135) cannot be typed; set the text directly.
  Search->Text = "\x87";
  Search->Pattern = "\x87";
  EXPECT_TRUE(Drive([] { search::FindText(true); }));
  EXPECT_EQ(Search->ResumeLine, 5);  // not found
  EXPECT_TRUE(Shown("- Repeat (global) search unsuccessful -", 21));
}

TEST(Search, DecodedTextIsSearched) {
  fixture::Doc d = Lines(40, {{7, "a bo\x06ld\x05 word"}, {9, "the \x7F is here"}});
  d.PhraseCoding = 1;
  d.Phrases = {"phrase"};
  Start(d);
  NewSearch("bold");
  EXPECT_EQ(Search->ResumeLine, 8);
  // The emphasis codes take no column: "bold" is in columns 11-14.
  EXPECT_EQ(Painted(8), Span(11, 4));
  NewSearch("phrase is");
  EXPECT_EQ(Search->ResumeLine, 10);
  EXPECT_EQ(Painted(10), Span(13, 9));
}

TEST(Search, RepeatFindsTheNextThenReportsFailure) {
  Start(Lines(100, {{20, "twice here"}, {60, "and twice"}}));
  NewSearch("TWICE");
  EXPECT_EQ(Search->ResumeLine, 21);
  EXPECT_TRUE(Drive([] { search::FindText(true); }));
  EXPECT_EQ(Search->ResumeLine, 61);
  EXPECT_EQ(viewer::Viewer->TopLine, 50);
  EXPECT_EQ(Painted(12), Span(13, 5));
  EXPECT_TRUE(Drive([] { search::FindText(true); }));
  EXPECT_EQ(Search->ResumeLine, 61);
  EXPECT_EQ(viewer::Viewer->TopLine, 50);
  // 39 characters centred in 80 columns start in column 21, yellow on black.
  EXPECT_TRUE(Shown("- Repeat (global) search unsuccessful -", 21));
  EXPECT_TRUE(StatusLineShown());
  EXPECT_TRUE(LineKindFlagsClear());
}

TEST(Search, UnsuccessfulMessages) {
  struct Case {
    const char* scope;
    bool repeat;
    const char* message;
  } cases[] = {
      {"G", false, "- Global search unsuccessful -"},
      {"L", false, "- Local search unsuccessful -"},
      {"G", true, "- Repeat (global) search unsuccessful -"},
      {"L", true, "- Repeat (local) search unsuccessful -"},
  };
  for (const Case& c : cases) {
    Start(Lines(50, {}, {10, 30}));
    NewSearch("nowhere", c.scope);
    if (c.repeat) {
      EXPECT_TRUE(Drive([] { search::FindText(true); }));
    }
    int column = 1 + (80 - int(std::string(c.message).size())) / 2;
    EXPECT_TRUE(Shown(c.message, column)) << c.message;
    EXPECT_TRUE(StatusLineShown());
    EXPECT_EQ(viewer::Viewer->TopLine, 1);
  }
}

TEST(Search, EmptyTextFindsNothing) {
  Start(Lines(50, {}));
  NewSearch("");
  EXPECT_TRUE(Shown("- Global search unsuccessful -", 26));
  EXPECT_TRUE(Search->RepeatOnEnter);
}

TEST(Search, LocalRanges) {
  // Above the first section counts as section 1.
  Start(Lines(60, {{5, "target"}, {15, "target"}, {25, "target"}}, {10, 20, 40}));
  NewSearch("target", "L");
  EXPECT_EQ(Search->FirstLine, 10);
  EXPECT_EQ(Search->LastLine, 19);
  EXPECT_EQ(Search->ResumeLine, 16);
  // From section 2, the repeat stays in section 2 and fails there.
  Start(Lines(60, {{5, "target"}, {25, "target"}, {45, "target"}}, {10, 20, 40}));
  viewer::Viewer->TopLine = 21;
  NewSearch("target", "L");
  EXPECT_EQ(Search->FirstLine, 20);
  EXPECT_EQ(Search->LastLine, 39);
  EXPECT_EQ(Search->ResumeLine, 26);
  EXPECT_TRUE(Drive([] { search::FindText(true); }));
  EXPECT_EQ(Search->ResumeLine, 26);
  EXPECT_TRUE(Shown("- Repeat (local) search unsuccessful -", 22));
  // No sections: the whole issue.
  Start(Lines(60, {{55, "target"}}));
  viewer::Viewer->TopLine = 30;
  NewSearch("target", "L");
  EXPECT_EQ(Search->FirstLine, 1);
  EXPECT_EQ(Search->LastLine, 60);
  EXPECT_EQ(Search->ResumeLine, 56);
}

TEST(Search, SectionRange) {
  struct Case {
    std::vector<uint16_t> sections;
    uint16_t top, first, last;
  } cases[] = {
      {{}, 7, 1, 100},        {{10}, 3, 10, 100},     {{10}, 50, 10, 100},
      {{10, 40}, 3, 10, 39},  {{10, 40}, 39, 10, 39}, {{10, 40}, 40, 40, 100},
      {{10, 40, 70}, 69, 40, 69}, {{10, 40, 70}, 100, 70, 100},
  };
  for (const Case& c : cases) {
    Start(Lines(100, {}, c.sections));
    viewer::Viewer->TopLine = c.top;
    EXPECT_EQ(search::SectionFirstLine(), c.first) << c.top;
    EXPECT_EQ(search::SectionLastLine(), c.last) << c.top;
  }
}

TEST(Search, RepeatOfAFailedSearchStartsNoEarlierThanItsRange) {
  Start(Lines(60, {{5, "alpha beta"}, {25, "beta"}, {45, "beta"}}, {1, 20, 40}));
  NewSearch("alpha", "G");
  EXPECT_EQ(Search->ResumeLine, 6);
  viewer::Viewer->TopLine = 41;
  NewSearch("gamma", "L");  // nothing: ResumeLine stays 6
  Search->Text = "beta";
  Search->Pattern = "BETA";
  EXPECT_TRUE(Drive([] { search::FindText(true); }));
  EXPECT_EQ(Search->ResumeLine, 46);  // not line 25, outside the range
}

TEST(Search, HiddenPrefixesAndPictureLines) {
  fixture::Doc d = Lines(40, {
      {3, "-C-find me"},
      {4, "[X:demo.exe]Run the demo"},
      {5, std::string("\x1B\x1F" "a\x02\x70" "Z\x01\x1F" "b\x01", 10)},  // "aaZb"
  });
  Start(d);
  NewSearch("find");
  EXPECT_EQ(Painted(4), Span(9, 4));  // not three columns to the right
  NewSearch("demo");                   // first in the hidden command
  EXPECT_EQ(Search->ResumeLine, 5);
  EXPECT_EQ(Painted(5), std::vector<int>{});
  NewSearch("the demo", "G");
  EXPECT_EQ(Painted(5), Span(13, 8));
  NewSearch("aZ");
  EXPECT_EQ(Search->ResumeLine, 6);
  EXPECT_EQ(Painted(6), Span(2, 2));
}

TEST(Search, ScrolledSideways) {
  Start(Lines(40, {{3, "abcdefghij"}, {4, "-C-abcdefghij"}}));
  viewer::Viewer->HorizontalOffset = 10;
  // Offset 10, margin 8: "a", "b" hidden, "c" under the mark, "d" in column 2.
  NewSearch("bcde");
  EXPECT_EQ(Painted(4), Span(2, 2));
  EXPECT_EQ(RowText(4, 1, 3), "\xAE" "de");
  Search->Text = "ghij";
  Search->Pattern = "GHIJ";
  EXPECT_TRUE(Drive([] { search::FindText(true); }));
  EXPECT_EQ(Search->ResumeLine, 5);
  EXPECT_EQ(Painted(5), Span(5, 4));
}

TEST(Search, EscDuringTheScan) {
  Start(Lines(300, {{250, "late"}}));
  Keys("late\rG");
  BusyKey('x');  // discarded at line 80
  BusyKey(27, 1);  // stops at line 160
  EXPECT_TRUE(Drive([] { search::FindText(false); }));
  EXPECT_EQ(viewer::Viewer->TopLine, 1);
  EXPECT_EQ(Search->ResumeLine, 0);
  EXPECT_TRUE(StatusLineShown());
}

}  // namespace
