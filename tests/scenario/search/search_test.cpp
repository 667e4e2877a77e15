// Finding text: the questions, the scan's outcomes and the painted match.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "document/image.h"
#include "platform/process.h"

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

// The painted match checked against the text window itself, over every
// plain line of the shipped issue and of the largest image: the window's own
// drawing of the line, with a style switched on around the matched text,
// marks exactly the cells the search must paint.
namespace {

using namespace harness;
using search::Search;

// The issue now in the image, as a fixture whose last line is a scratch
// slot with room for any of its lines with a style code before each byte,
// one after the match and the ending 13.  The image is full, so the slot
// is no longer than that: the second chunk must still hold it.
fixture::Doc FromImage(const uint8_t* image) {
  document::DocumentHeader h;
  std::memcpy(&h, image, sizeof h);
  fixture::Doc d;
  d.LeftMargin = h.LeftMargin;
  d.PhraseCoding = h.PhraseCoding;
  const uint8_t* chunk1 = image + document::kHeaderSize;
  const uint8_t* chunk2 = chunk1 + document::kChunkSize;
  int count = h.LineCount();
  if (count == document::kMaxLines) --count;  // the last line becomes the slot
  for (int n = 1; n <= count; ++n) {
    const uint8_t* c = n <= h.ChunkLastLine[0] ? chunk1 : chunk2;
    const uint8_t* p = c + h.LineIndex[n];
    d.Lines.emplace_back(reinterpret_cast<const char*>(p),
                         static_cast<const uint8_t*>(std::memchr(p, 13, 600)) - p);
  }
  size_t longest = 0;
  for (const std::string& line : d.Lines) longest = std::max(longest, line.size());
  d.Lines.push_back(std::string(2 * longest + 1, 'x'));
  for (int i = 0; i < h.SectionStartCount; ++i) d.Sections.push_back(uint16_t(h.SectionStart[i]));
  const auto* phrases = reinterpret_cast<const document::PhraseTable*>(chunk2 + document::kChunkSize);
  for (const document::Phrase& p : phrases->Entries)
    d.Phrases.emplace_back(reinterpret_cast<const char*>(p.Chars), p.Length);
  return d;
}

bool IsCode(uint8_t b) { return b == 3 || b == 4 || b == 5 || b == 6 || b == 16 || b == 17; }

struct Item {
  size_t Stored;  // offset of the item's byte in the stored line
  int Chars;      // characters it gives the search text
  int Width;      // display columns
};

// Checks every plain line of d: for a few matches that begin and end on
// item boundaries, the cells the search paints are those the window draws
// in the style put around the match.  Returns the number of cases checked.
// lineStep > 1 checks only every so many lines.
int CheckPainting(const fixture::Doc& d, std::vector<std::string>& faults, int lineStep = 1) {
  Start(d);
  const uint16_t slot = uint16_t(d.Lines.size());
  const document::DocumentHeader& h = document::Header();
  const console::SchemeState& s = *console::Scheme;
  int checked = 0;
  for (uint16_t line = 1; line < slot; line = uint16_t(line + lineStep)) {
    const std::string& stored = d.Lines[line - 1];
    size_t p = 0;
    bool literal = d.PhraseCoding && !stored.empty() && stored[0] == 1;
    if (literal) ++p;
    if (p < stored.size() && (stored[p] == 27 || stored[p] == 0)) continue;  // picture line
    // The hidden prefix stays as it is: matches begin after it.
    size_t shownFrom = p;
    if (stored.compare(p, 3, "-C-") == 0) shownFrom = p + 3;
    if (stored.compare(p, 2, "[X") == 0) {
      size_t close = stored.find(']', p + 2);
      shownFrom = close == std::string::npos ? stored.size() : close + 1;
    }
    // A style that the line does not use and whose colour stands out.
    struct Style {
      uint8_t On, Off, Attr;
    } styles[] = {{3, 4, s.HighlightAttrC}, {16, 17, s.HighlightAttrB}, {6, 5, s.HighlightAttrA}};
    const Style* style = nullptr;
    for (const Style& st : styles) {
      int same = 0;
      for (uint8_t a : {s.NormalAttr, s.HighlightAttrA, s.HighlightAttrB, s.HighlightAttrC}) {
        same += a == st.Attr;
      }
      if (stored.find(char(st.On)) == std::string::npos && same == 1 && st.Attr != kFound) {
        style = &st;
        break;
      }
    }
    if (!style) continue;
    std::vector<Item> items;
    size_t first = 0;  // the first item after the prefix
    for (size_t q = p; q < stored.size(); ++q) {
      if (q < shownFrom) ++first;
      uint8_t b = uint8_t(stored[q]);
      int chars = b == 9 ? 8
                  : (d.PhraseCoding && !literal && b >= 127 && b <= 254)
                      ? int(d.Phrases[b - 127].size())
                  : IsCode(b) ? 0 : 1;
      int width = b == 126 ? 0 : chars;
      items.push_back({q, chars, width});
    }
    platform::String255 text = document::LineText(line, false);
    std::string upper(text.View());
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = char(c - 32);
    // Matches: item ranges [a, b) with text, no style code inside.
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t n = items.size();
    if (n == 0) continue;
    if (first >= n) continue;
    size_t step = (n - first) / 6 + 1;
    for (size_t a = first; a < n; a += step)
      for (size_t len : {size_t(1), size_t(3), size_t(12), size_t(40)})
        if (a + len <= n) ranges.push_back({a, a + len});
    for (auto [a, b] : ranges) {
      int from = 0, count = 0;
      bool plain = true;
      for (size_t i = 0; i < a; ++i) from += items[i].Chars;
      for (size_t i = a; i < b; ++i) {
        count += items[i].Chars;
        if (IsCode(uint8_t(stored[items[i].Stored]))) plain = false;
      }
      if (!plain || count == 0 || from + count > int(upper.size())) continue;
      std::string pattern = upper.substr(size_t(from), size_t(count));
      if (upper.find(pattern) != size_t(from)) continue;  // not the leftmost occurrence
      // The window's drawing of the line with the style around the match.
      std::string marked = stored;
      size_t end = b < n ? items[b].Stored : stored.size();
      marked.insert(end, 1, char(style->Off));
      // Before every item: a code in the part scrolled off the left has no
      // effect, drawing resumes in the normal colour.
      for (size_t i = b; i-- > a;) marked.insert(items[i].Stored, 1, char(style->On));
      uint8_t* bytes = document::ChunkBytes(slot <= h.ChunkLastLine[0] ? 1 : 2) + h.LineIndex[slot];
      std::memcpy(bytes, marked.data(), marked.size());
      bytes[marked.size()] = 13;
      for (uint8_t offset : {0, 1, 9, 33}) {
        // A tab of the match across the left edge shows its blanks there in
        // the normal colour whatever the codes say: not comparable.
        bool tabOnEdge = false;
        int w = d.LeftMargin;
        for (size_t i = first; i < n && offset > 0; ++i) {
          if (w <= offset && w + items[i].Width > offset) {
            tabOnEdge = i >= a && i < b && stored[items[i].Stored] == 9;
            break;
          }
          w += items[i].Width;
        }
        if (tabOnEdge) continue;
        viewer::Viewer->HorizontalOffset = offset;
        viewer::DrawTextLine(slot, 2);
        // The code after a match that ends the line makes the window mark
        // the line as going on: not comparable there.
        viewer::DrawTextLine(line, 3);
        if (RowText(2, 80, 1)[0] == '\xAF' && RowText(3, 80, 1)[0] != '\xAF') continue;
        std::vector<int> expected;
        for (int c = 1; c <= 80; ++c) {
          uint8_t ch = uint8_t(RowText(2, c, 1)[0]);
          bool mark = (c == 1 && offset > 0) || (c == 80 && ch == 175);
          if (AttrAt(c, 2) == style->Attr && !mark) expected.push_back(c);
        }
        Search->Text = pattern.c_str();
        Search->Pattern = pattern.c_str();
        Search->FirstLine = Search->LastLine = Search->ResumeLine = line;
        EXPECT_TRUE(Drive([] { search::FindText(true); }));
        int row = line >= 11 ? 12 : line + 1;
        std::vector<int> painted;
        for (int c = 1; c <= 80; ++c)
          if (AttrAt(c, row) == kFound) painted.push_back(c);
        ++checked;
        if (painted != expected && faults.size() < 20) {
          std::string f = "line " + std::to_string(line) + " offset " + std::to_string(offset) +
                          " \"" + pattern + "\": painted";
          for (int c : painted) f += " " + std::to_string(c);
          f += " / shown";
          for (int c : expected) f += " " + std::to_string(c);
          faults.push_back(f);
        }
      }
    }
  }
  viewer::Viewer->HorizontalOffset = 0;
  return checked;
}

TEST(SearchPainting, ShippedIssue) {
  unsetenv("READER_ISSUE");
  Start(fixture::Numbered(1));
  document::LoadIssue();
  std::vector<uint8_t> image(document::ImageBytes(), document::ImageBytes() + document::kImageSize);
  std::vector<std::string> faults;
  EXPECT_GT(CheckPainting(FromImage(image.data()), faults), 1000);
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

// Lines that reach the right edge in every way: phrases, tabs, page marks
// and form feeds around column 80, and wide lines scrolled.
TEST(SearchPainting, LinesAtTheEdges) {
  fixture::Doc d;
  d.PhraseCoding = 1;
  d.Phrases = {"abcdef", "gh", "", "ijk"};
  const std::string pieces[] = {"\x7F", "\x80", "\x81", "\x82", "\t", "~", "\x0C", "\x06x\x05"};
  for (int lead = 60; lead <= 82; ++lead)
    for (const std::string& piece : pieces) {
      std::string line;
      for (int i = 0; i < lead; ++i) line += char('a' + (i * 7 + lead) % 26);
      line += piece + "Zq" + piece + "yW" + piece;
      if (lead % 3 == 0) line += "tail of the line";
      d.Lines.push_back(line);
      d.Lines.push_back("-C-" + line);
      d.Lines.push_back("[X:run.com]" + line);
      d.Lines.push_back("\x01" + line);  // literal: no phrases
    }
  size_t longest = 0;
  for (const std::string& line : d.Lines) longest = std::max(longest, line.size());
  d.Lines.push_back(std::string(2 * longest + 1, 'x'));
  std::vector<std::string> faults;
  EXPECT_GT(CheckPainting(d, faults), 1000);
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

TEST(SearchPainting, LargestImage) {
  std::vector<uint8_t> image(document::kImageSize);
  FILE* f = std::fopen(MAG_MAX_IMAGE, "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fread(image.data(), 1, image.size(), f), image.size());
  std::fclose(f);
  std::vector<std::string> faults;
  // Every 11th line: each kind of line the image holds is there many times.
  EXPECT_GT(CheckPainting(FromImage(image.data()), faults, 11), 1000);
  for (const std::string& fault : faults) ADD_FAILURE() << fault;
}

}  // namespace

namespace {

// The figure between the brackets while the scan runs: (line - first) of
// the range's length, in whole percent, a half rounded up.  Each figure is
// on the screen by the next look at the keyboard, 80 lines on.
TEST(SearchProgress, FiguresWhileScanning) {
  Start(fixture::Numbered(632));
  Keys("absent\rG");
  EXPECT_TRUE(Drive([] { search::FindText(false); }));
  // 79/632 is exactly 12.5 %; 159/632 is 25.2 %, 239/632 37.8 %.
  EXPECT_TRUE(Shown(" Searching ( 13%) ", 1));
  EXPECT_TRUE(Shown(" Searching ( 25%) ", 1));
  EXPECT_TRUE(Shown(" Searching ( 38%) ", 1));
  EXPECT_TRUE(Shown("- Global search unsuccessful -", 26));
}

// 399/1400 is exactly 28.5 %, which floating point makes 28.4999...
TEST(SearchProgress, AnExactHalfRoundsUp) {
  Start(fixture::Numbered(1400));
  Keys("absent\rG");
  EXPECT_TRUE(Drive([] { search::FindText(false); }));
  EXPECT_TRUE(Shown(" Searching ( 29%) ", 1));
  EXPECT_FALSE(Shown(" Searching ( 28%) ", 1));
}

}  // namespace
