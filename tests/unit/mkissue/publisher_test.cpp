// What a publisher pastes and writes: typographic characters, long lines,
// and the warnings that say what to fix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "imagefile.h"
#include "readercheck.h"
#include "wrap.h"

namespace mkissue {
namespace {

std::string Repeat(const std::string& piece, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

struct Built {
  bool Ok;
  std::vector<std::string> Errors, Warnings;
  std::vector<ReaderLine> Lines;  // as the reader decodes them
};

Built Build(const std::string& source, CompileOptions options = {}) {
  Compiled c;
  Built b;
  b.Ok = Compile("t.txt", source, options, c);
  b.Errors = c.Errors;
  b.Warnings = c.Warnings;
  if (b.Ok) b.Lines = ReaderLines(c.Image);
  return b;
}

TEST(Typography, StandInsAreWrittenWithOneWarningPerCharacter) {
  struct Case {
    const char* Input;     // one text line
    const char* Bytes;     // the line as the reader decodes it
    std::vector<std::string> Warnings;
  } cases[] = {
      {"It\u2019s \u201Cfine\u201D", "It's \"fine\"",
       {"t.txt:1:3: warning: U+2019 \u2019 has no code page 437 form; written as \"'\" (once)",
        "t.txt:1:6: warning: U+201C \u201C has no code page 437 form; written as '\"' (once)",
        "t.txt:1:11: warning: U+201D \u201D has no code page 437 form; written as '\"' (once)"}},
      {"a\u2013b\u2014c\u2026", "a-b--c...",
       {"t.txt:1:2: warning: U+2013 \u2013 has no code page 437 form; written as \"-\" (once)",
        "t.txt:1:4: warning: U+2014 \u2014 has no code page 437 form; written as \"--\" (once)",
        "t.txt:1:6: warning: U+2026 \u2026 has no code page 437 form; written as \"...\" (once)"}},
      // Counted, and named at the first place only.
      {"\u20AC1, \u20AC2, \u20AC3", "EUR1, EUR2, EUR3",
       {"t.txt:1:1: warning: U+20AC \u20AC has no code page 437 form; written as \"EUR\" (3 times)"}},
      {"\u00A9 \u2122 \u00AE", "(c) (TM) (R)",
       {"t.txt:1:1: warning: U+00A9 \u00A9 has no code page 437 form; written as \"(c)\" (once)",
        "t.txt:1:3: warning: U+2122 \u2122 has no code page 437 form; written as \"(TM)\" (once)",
        "t.txt:1:5: warning: U+00AE \u00AE has no code page 437 form; written as \"(R)\" (once)"}},
      // Invisible ones are named by their code alone.
      {"hy\u00ADphen\u2009x", "hyphen x",
       {"t.txt:1:3: warning: U+00AD has no code page 437 form; written as nothing (once)",
        "t.txt:1:8: warning: U+2009 has no code page 437 form; written as \" \" (once)"}},
      // Code page 437's own characters need no stand-in: the no-break space is byte 255.
      {"caf\u00E9\u00A0ok", "caf\x82\xFFok", {}},
  };
  for (const Case& c : cases) {
    Built b = Build(std::string(c.Input) + "\n");
    ASSERT_TRUE(b.Ok) << c.Input << ": " << (b.Errors.empty() ? "" : b.Errors[0]);
    ASSERT_EQ(b.Lines.size(), 1u) << c.Input;
    EXPECT_EQ(b.Lines[0].Text, c.Bytes) << c.Input;
    EXPECT_EQ(b.Warnings, c.Warnings) << c.Input;
  }
}

TEST(Typography, HeaderTextsPicturesStrictAndCharactersWithoutAStandIn) {
  // A title's length is counted after its stand-ins.
  Built b = Build("@title " + Repeat("t", 28) + "\u2026\nx\n");
  ASSERT_FALSE(b.Ok);
  EXPECT_EQ(b.Errors[0], "t.txt:1:8: the title has 31 characters; at most 30");
  b = Build("@title \u201CQ\u201D\nx\n");
  ASSERT_TRUE(b.Ok);
  EXPECT_EQ(b.Warnings.size(), 2u);
  // A picture keeps its columns: only one-character stand-ins.
  b = Build("@picture plain\n\u2019x\u2026\n@end\n");
  ASSERT_FALSE(b.Ok);
  EXPECT_EQ(b.Errors, std::vector<std::string>{"t.txt:2:3: U+2026 \u2026 has no code page 437 form: leave it out, or "
                                               "write {xHH} for any byte of code page 437"});
  CompileOptions strict;
  strict.Strict = true;
  b = Build("a\u2019b\u2019\n", strict);
  ASSERT_FALSE(b.Ok);
  EXPECT_EQ(b.Errors, (std::vector<std::string>{
                          "t.txt:1:2: U+2019 \u2019 has no code page 437 form (its stand-in \"'\" is refused by --strict)",
                          "t.txt:1:4: U+2019 \u2019 has no code page 437 form (its stand-in \"'\" is refused by --strict)"}));
  b = Build("ok \u0107\n");
  ASSERT_FALSE(b.Ok);
  EXPECT_EQ(b.Errors, std::vector<std::string>{"t.txt:1:4: U+0107 \u0107 has no code page 437 form: write c (the "
                                               "letter without its marks) instead, or {xHH} for any byte of code "
                                               "page 437"});
}

// A character without a form is told what to write instead: the letter
// without its marks, a stand-in for a common symbol, or a byte; an emoji is
// named as one.
TEST(Typography, ACharacterWithoutAFormGetsAdvice) {
  const std::string any = " instead, or {xHH} for any byte of code page 437";
  struct Case {
    std::string Source, Error;
  } cases[] = {
      {"\u0141\n", "t.txt:1:1: U+0141 \u0141 has no code page 437 form: write L (the letter without its marks)" + any},
      {"x\u017A\n", "t.txt:1:2: U+017A \u017A has no code page 437 form: write z (the letter without its marks)" + any},
      // Only the mark code page 437 lacks is dropped: a with diaeresis and macron.
      {"\u01DF\n", "t.txt:1:1: U+01DF \u01DF has no code page 437 form: write \u00E4 (the nearest that code page 437 "
                   "has)" + any},
      {"@section Caf\u1EBD\nx\n", "t.txt:1:13: U+1EBD \u1EBD has no code page 437 form: write e (the letter "
                                  "without its marks)" + any},
      {"\u2713 done\n", "t.txt:1:1: U+2713 \u2713 has no code page 437 form: write \u221A" + any},
      {"go \u21D2 on\n", "t.txt:1:4: U+21D2 \u21D2 has no code page 437 form: write =>" + any},
      {"hi \U0001F600\n", "t.txt:1:4: U+1F600 \U0001F600 is an emoji, which code page 437 has no form for: write "
                          "\u263A" + any},
      {"\U0001F389\n", "t.txt:1:1: U+1F389 \U0001F389 is an emoji, which code page 437 has no form for: leave it out, "
                       "or write a character of code page 437 such as \u263A, or {xHH} for any byte of code page 437"},
      {"\u4E2D\n", "t.txt:1:1: U+4E2D \u4E2D has no code page 437 form: leave it out, or write {xHH} for any byte "
                   "of code page 437"},
      // A picture keeps its columns: no suggestion of two characters.
      {"@picture plain\n\uFB01\n@end\n", "t.txt:2:1: U+FB01 \uFB01 has no code page 437 form: leave it out, or write "
                                        "{xHH} for any byte of code page 437"},
      {"\uFB01\n", "t.txt:1:1: U+FB01 \uFB01 has no code page 437 form: write fi (the nearest that code page 437 has)" +
                      any},
  };
  for (const Case& c : cases) {
    Built b = Build(c.Source);
    EXPECT_FALSE(b.Ok) << c.Source;
    EXPECT_EQ(b.Errors, std::vector<std::string>{c.Error}) << c.Source;
  }
  // The emoji presentation selector after a character is dropped, with a warning.
  Built b = Build("\u263A\uFE0F\n");
  ASSERT_TRUE(b.Ok);
  EXPECT_EQ(b.Warnings, std::vector<std::string>{"t.txt:1:2: warning: U+FE0F has no code page 437 form; written as "
                                                 "nothing (once)"});
}

TEST(Warnings, EachNamesItsPlaceAndTheFix) {
  struct Case {
    std::string Source;
    std::vector<std::string> Warnings;
  } cases[] = {
      {"{i}a{/b}\n",
       {"t.txt:1:1: warning: italic is still on at the end of the line (write {/i}); it ends there",
        "t.txt:1:5: warning: {/b} closes bold, which is not on; italic is (write {/i})"}},
      {"{b}a{i}b{/b}c{/i}\n",
       {"t.txt:1:9: warning: {/b} closed in the wrong order: italic, switched on later, is still on (write {/i} "
        "first)"}},
      {"{b}a{b}b{/b}\n", {"t.txt:1:5: warning: {b}: bold is already on (since column 1)"}},
      {"a{/u}\n", {"t.txt:1:2: warning: {/u} without {u}"}},
      // An emphasis run on into the next line is reported once, where it is left on.
      {"a {u}b\nc{/u} d\n",
       {"t.txt:1:3: warning: underline is still on at the end of the line (write {/u}); it ends there"}},
      {"@title\nx\n", {"t.txt:1:1: warning: the title is empty: the title row shows none"}},
      {"@section  \nx\n", {"t.txt:1:1: warning: the section name is empty: its entry in the section menu is invisible"}},
      {"[X -Q:prog]Run\n", {"t.txt:1:4: warning: the switch -Q means nothing to the reader (-P: no pause, -S: no swap)"}},
      {"[X -p -s x:prog]Run\n", {"t.txt:1:10: warning: \"x\" before the \":\" is ignored by the reader"}},
      {"@wrap off\n" + Repeat("word ", 20) + "\n",
       {"t.txt:2:73: warning: the line is 100 columns wide; the screen shows 72 beside the margin and cuts it here "
        "(@wrap off)"}},
      {"@margin 70\n" + Repeat("x", 12) + " y\n",
       {"t.txt:2:11: warning: the line is 12 columns wide; the screen shows 10 beside the margin and cuts it here "
        "(no blank to wrap it at)"}},
      // Well-formed lines give none.
      {"{b}a{/b} {i}b{/i} {u}c{/u}\n[X -P -S:prog]Run\n@title T\n", {}},
  };
  for (const Case& c : cases) {
    Built b = Build(c.Source);
    ASSERT_TRUE(b.Ok) << c.Source << (b.Errors.empty() ? "" : b.Errors[0]);
    EXPECT_EQ(b.Warnings, c.Warnings) << c.Source;
  }
}

TEST(Warnings, AMarkersProgramIsLookedForAsTheReaderWould) {
  std::string folder = testing::TempDir() + "progs";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/LineDemo") << "x";
  std::ofstream(folder + "/tool.exe") << "x";
  CompileOptions options;
  options.ProgramFolders = {folder};
  Built b = Build("[X:linedemo 10]a\n[X -P:tool]b\n[X:gone.com]c\n[X:sub/x]d\n", options);
  ASSERT_TRUE(b.Ok);
  EXPECT_EQ(b.Warnings, std::vector<std::string>{"t.txt:3:4: warning: the program gone.com is neither beside the "
                                                 "source, beside mkissue nor on PATH: the reader will not find it "
                                                 "there"});
  std::filesystem::remove_all(folder);
}

TEST(Wrap, RowsBreakAtTheLastBlankThatFits) {
  struct Case {
    std::string Text;
    int Width;
    std::vector<std::string> Rows;
  } cases[] = {
      {"aaa bbb ccc", 11, {"aaa bbb ccc"}},
      {"aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      // Emphasis on at the break is closed and opened again.
      {"aaa \x06" "bbb ccc\x05 ddd", 10, {"aaa \x06" "bbb\x05", "\x06" "ccc\x05 ddd"}},
      {"\x10" "a \x06" "b c\x05\x11", 3, {"\x10" "a \x06" "b\x05\x11", "\x10\x06" "c\x05\x11"}},
      // The indentation is kept, a tab counting eight.
      {"  aaa bbb ccc", 8, {"  aaa", "  bbb", "  ccc"}},
      {"\taaaa bbbb cccc", 17, {"\taaaa bbbb", "\tcccc"}},
      // An indentation of half the row or more is not repeated.
      {"\tab cd ef", 12, {"\tab", "cd ef"}},
      // Emphasis codes and page marks take no column.
      {"\x06" "abcd\x05 ~ef", 7, {"\x06" "abcd\x05 ~ef"}},
      {"-C-aaa bbb", 4, {"-C-aaa", "-C-bbb"}},
      {"a verylongword b", 5, {"a", "verylongword", "b"}},
      {"aaa     bbb", 5, {"aaa", "bbb"}},
      // No row begins with what the reader takes for a picture line or a
      // program marker: the break falls at the blank before.
      {std::string("aaa bbb \0cc", 11), 8, {"aaa", std::string("bbb \0cc", 7)}},
      {"aaa bbb \x1b" "cc", 8, {"aaa", "bbb \x1b" "cc"}},
      {"aaa bbb [Xcc", 8, {"aaa", "bbb [Xcc"}},
      {std::string("abcdefgh \0x y", 13), 5, {std::string("abcdefgh \0x", 11), "y"}},
      // Behind an indentation it is an ordinary character.
      {std::string("  aaa \0bb", 9), 6, {"  aaa", std::string("  \0bb", 5)}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    for (const WrappedRow& r : WrapLine(c.Text, c.Width)) rows.push_back(r.Text);
    EXPECT_EQ(rows, c.Rows) << c.Text << " at " << c.Width;
  }
}

// A row's screen columns and whether its emphasis is balanced.
int Columns(const std::string& row) { return ScreenWidth(row); }
bool Balanced(const std::string& row) {
  int open[3] = {0, 0, 0};
  for (char ch : row) {
    switch (ch) {
      case 6: ++open[0]; break;
      case 5: if (--open[0] < 0) return false; break;
      case 16: ++open[1]; break;
      case 17: if (--open[1] < 0) return false; break;
      case 3: ++open[2]; break;
      case 4: if (--open[2] < 0) return false; break;
    }
  }
  return open[0] == 0 && open[1] == 0 && open[2] == 0;
}
std::string Words(const std::vector<ReaderLine>& lines) {
  std::string all;
  for (const ReaderLine& l : lines)
    for (char ch : l.Text)
      if (ch != 3 && ch != 4 && ch != 5 && ch != 6 && ch != 16 && ch != 17) all += ch == ' ' ? ' ' : ch;
  std::istringstream in(all);
  std::string word, out;
  while (in >> word) out += word + " ";
  return out;
}

TEST(Wrap, AParagraphAtMargins0And8And40) {
  // Repeated words become phrases; a tab, emphasis across many rows, a page mark.
  const std::string paragraph = "    The magazine of the month: {b}the magazine that the readers of the magazine "
                                "wrote{/b}, with {i}tables, tabs{tab}and{/i} {u}long{/u} words{~} and more " +
                                Repeat("the magazine ", 12) + "{b}end{/b}";
  // Longer than a stored line may be: only its rows need to fit.
  ASSERT_GT(paragraph.size(), 255u);
  const std::string expected = "The magazine of the month: the magazine that the readers of the magazine wrote, with "
                               "tables, tabs and long words~ and more " +
                               Repeat("the magazine ", 12) + "end ";
  for (int margin : {0, 8, 40}) {
    Built b = Build("@margin " + std::to_string(margin) + "\n" + paragraph + "\n@wrap 30\n" + paragraph + "\n");
    ASSERT_TRUE(b.Ok) << margin << ": " << b.Errors[0];
    EXPECT_TRUE(b.Warnings.empty()) << margin << ": " << b.Warnings[0];
    ASSERT_GT(b.Lines.size(), 4u);
    std::vector<ReaderLine> first, second;
    bool inSecond = false;
    for (const ReaderLine& l : b.Lines) {
      // The second copy's rows begin where a row of 30 columns or less starts again with the paragraph.
      if (!first.empty() && l.Text.starts_with("    The magazine")) inSecond = true;
      (inSecond ? second : first).push_back(l);
    }
    ASSERT_FALSE(second.empty()) << margin;
    for (auto [rows, width] : {std::pair{&first, 80 - margin}, std::pair{&second, 30}}) {
      for (const ReaderLine& row : *rows) {
        EXPECT_LE(Columns(row.Text), width) << margin << ": " << row.Text;
        EXPECT_TRUE(Balanced(row.Text)) << margin << ": " << row.Text;
        EXPECT_TRUE(row.Text.starts_with("    ")) << margin << ": " << row.Text;
      }
      EXPECT_EQ(Words(*rows), expected) << margin;
    }
  }
}

TEST(Wrap, AWidthNarrowerThanTheScreenWrapsLinesThatFitTheScreen) {
  Built b = Build("@margin 40\n@wrap 12\naaa bbb ccc ddd eee fff ggg\n@wrap on\naaa bbb ccc ddd eee fff ggg\n");
  ASSERT_TRUE(b.Ok);
  std::vector<std::string> rows;
  for (const ReaderLine& l : b.Lines) rows.push_back(l.Text);
  EXPECT_EQ(rows, (std::vector<std::string>{"aaa bbb ccc", "ddd eee fff", "ggg", "aaa bbb ccc ddd eee fff ggg"}));
}

TEST(Wrap, LinesThatAreDrawingsOrMarkersStayWhole) {
  const std::string longText = Repeat("word ", 30);
  Built b = Build("{literal}" + longText + "\n[X:prog]" + longText + "\n\u2551 " + longText +
                  "\n@picture plain\n" + longText + "\n@end\n@wrap off\n" + longText + "\n");
  ASSERT_TRUE(b.Ok);
  EXPECT_EQ(b.Lines.size(), 5u);
  EXPECT_EQ(b.Warnings.size(), 1u);  // only the plain line under @wrap off
}

TEST(Wrap, RowsThatWouldReadAsPicturesOrMarkersAreNotMade) {
  // A row of its own, each would be read back as a picture line (cut short,
  // or of more than 255 cells), as a literal line the reader refuses, as a
  // marker without its "]" or as one that runs a program.  A row that begins
  // with byte 1 is literal as a line of its own would be, else its
  // unpacked source would build other bytes.
  struct Case {
    std::string Line;
    std::vector<std::string> Rows;
  } cases[] = {
      {"aaa bbb {x00}cc", {"aaa", std::string("bbb \0cc", 7)}},
      {"aaa bbb {x00}abababab", {"aaa", std::string("bbb \0abababab", 13)}},
      {"aaa bbb {x00}\u00e9", {"aaa", std::string("bbb \0\x82", 6)}},
      {"aaa bbb {x1b}cc", {"aaa", "bbb \x1b" "cc"}},
      {"aaa bbb [Xcc", {"aaa", "bbb [Xcc"}},
      {"aaa bbb [X:p]c", {"aaa", "bbb [X:p]c"}},
      {"aaa bbb {x01}cc", {"aaa bbb", "\x01" "cc"}},
  };
  // A lambda, so that an ASSERT ends only its own case.
  auto check = [](const Case& c, const char* phrases) {
    SCOPED_TRACE(c.Line + ", phrases " + phrases);
    Compiled first;
    ASSERT_TRUE(Compile("t.txt", std::string("@phrases ") + phrases + "\n@wrap 8\n" + c.Line + "\n", {}, first))
        << first.Errors[0];
    std::vector<std::string> rows;
    for (const ReaderLine& l : ReaderLines(first.Image)) rows.push_back(l.Text);
    EXPECT_EQ(rows, c.Rows);
    // What is built unpacks to a source that builds it again.
    ImageContents contents;
    std::string error;
    ASSERT_TRUE(ReadImage(first.Image, contents, error)) << error;
    Compiled again;
    ASSERT_TRUE(Compile("u.txt", UnpackSource(contents), {}, again)) << again.Errors[0];
    EXPECT_TRUE(again.Image == first.Image);
  };
  for (const Case& c : cases)
    for (const char* phrases : {"on", "off"}) check(c, phrases);
}

TEST(Wrap, TheShippedIssueBuildsToTheSameBytesAsWithoutWrapping) {
  std::ifstream f(std::string(MAG_SOURCE_DIR) + "/issue/issue.txt", std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  Compiled wrapped, whole;
  ASSERT_TRUE(Compile("issue.txt", s.str(), {}, wrapped));
  ASSERT_TRUE(Compile("issue.txt", "@wrap off\n" + s.str(), {}, whole));
  EXPECT_EQ(wrapped.Parsed.WrappedLines, 0);
  EXPECT_TRUE(wrapped.Image == whole.Image);
}

}  // namespace
}  // namespace mkissue
