// Bad sources are reported at the place of the fault, and no image is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli.h"
#include "document/image.h"

namespace mkissue {
namespace {

// One faulty source and what its first message must hold. Name only labels a failure; Where is the
// start of the message and Message a piece of its text.
struct BadSource {
  const char* Name;
  std::string Source;
  // Compared with ": " added, so that "t.txt:1:1" does not pass for a message at "t.txt:1:10". A
  // fault of the source as a whole, such as having no lines, has no line or column to name, hence
  // the second form.
  std::string Where;    // "t.txt:LINE:COLUMN" or "mkissue: t.txt"
  std::string Message;  // part of the message
};

std::string Lines(int count, const std::string& line) {
  std::string s;
  for (int i = 0; i < count; ++i) s += line + "\n";
  return s;
}

// Adds no line break, so the caller must end the line itself; Lines does it for its copies.
std::string Repeat(const std::string& piece, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) s += piece;
  return s;
}

// Columns start at 1 and count characters, not bytes: in "caf\xC3\xA9 \xC4\x87" the two-byte é is
// column 4, the blank 5 and the refused character 6. A literal is split after a hex escape when
// the next letter is a hex digit, as in "\xA5" "b", because the escape would otherwise swallow it.
std::vector<BadSource> Cases() {
  // Where a length fault is placed depends on the line. A header text is reported where it begins:
  // "@title " fills 7 columns, so column 8. A text line is reported at the character that passes
  // 255: tabs advance to multiples of 8, so the 32nd reaches 256 and is named, while the x after
  // it makes the total 257. A picture line is reported at the run that passes the limit: 200 + 56
  // = 256, so the second run, at column 10.
  return {
      {"tilde", "ok\nsome ~ text\n", "t.txt:2:6", "{~}"},
      {"emphasis glyph", "a\xE2\x99\xA5" "b\n", "t.txt:1:2", "byte 3"},
      {"tab glyph", "\xE2\x97\x8B\n", "t.txt:1:1", "byte 9"},
      {"form feed glyph", "x\xE2\x99\x80\n", "t.txt:1:2", "byte 12"},
      {"byte 13", "ab{x0D}\n", "t.txt:1:3", "byte 13"},
      {"carriage return inside", "ab\rcd\n", "t.txt:1:3", "no code page 437 form"},
      {"no code page 437 form", "caf\xC3\xA9 \xC4\x87\n", "t.txt:1:6", "U+0107"},
      {"bad UTF-8", "ab\xFF\n", "t.txt:1:3", "not UTF-8"},
      {"unknown markup", "x {bold}\n", "t.txt:1:3", "unknown markup {bold}"},
      {"open brace", "x { y\n", "t.txt:1:3", "{{"},
      {"literal not first", "x{literal}\n", "t.txt:1:2", "must begin"},
      {"begins with escape byte", "{x1B}abc\n", "t.txt:1:1", "picture line"},
      {"begins with byte 0", "{literal}{x00}abc\n", "t.txt:1:10", "picture line"},
      {"marker without bracket", "[X:linedemo Run\n", "t.txt:1:1", "\"]\""},
      {"marker without colon", "ok\n[X -P linedemo]Run: it\n", "t.txt:2:1", "[X switches:command]"},
      {"marker without command", "{literal}[X -S:]Run\n", "t.txt:1:10", "with a command"},
      {"decoded too long", Repeat("x", 256) + "\n", "t.txt:1:256", "256 characters; at most 255"},
      {"tabs too long", Repeat("\t", 32) + "x\n", "t.txt:1:32", "257 characters"},
      {"title too long", "@title " + Repeat("t", 31) + "\nx\n", "t.txt:1:8", "at most 30"},
      {"tab in header", "@title a\tb\nx\n", "t.txt:1:9", "tab"},
      {"emphasis in header", "@heading {b}x\nx\n", "t.txt:1:10", "{{ and {xHH}"},
      {"heading too long", "@heading " + Repeat("h", 41) + "\nx\n", "t.txt:1:10", "at most 40"},
      {"info too long", "@info " + Repeat("i", 59) + "\nx\n", "t.txt:1:7", "at most 58"},
      {"four headings", Lines(4, "@heading h") + "x\n", "t.txt:4:1", "more than 3"},
      {"eleven info lines", Lines(11, "@info i") + "x\n", "t.txt:11:1", "more than 10"},
      {"57 sections", Lines(57, "@section s\nx"), "t.txt:113:1", "more than 56"},
      {"menu style", "@menustyle 51\nx\n", "t.txt:1:12", "1 to 50"},
      {"scheme", "@scheme 19\nx\n", "t.txt:1:9", "0 to 18"},
      {"margin", "@margin wide\nx\n", "t.txt:1:9", "0 to 80"},
      {"output", "@output all\nx\n", "t.txt:1:9", "none, print, file or both"},
      {"phrases", "@phrases maybe\nx\n", "t.txt:1:10", "on or off"},
      {"twice", "@title a\n@title b\nx\n", "t.txt:2:1", "first on line 1"},
      {"unknown directive", "x\n@bold\n", "t.txt:2:1", "unknown directive @bold"},
      {"end alone", "x\n@end\n", "t.txt:2:1", "without @picture"},
      {"picture kind", "@picture jpeg\n@end\nx\n", "t.txt:1:10", "ansi, cells"},
      {"picture not ended", "x\n@picture cells\n07:a\n", "t.txt:2:1", "without @end"},
      {"nested picture", "@picture plain\n@picture plain\n@end\n", "t.txt:2:1", "inside a picture"},
      {"cell without attribute", "@picture cells\n07:a 7:b\n@end\n", "t.txt:2:6", "AA:C"},
      {"cell hash", "@picture cells\n07:#2*3\n@end\n", "t.txt:2:4", "#23"},
      {"cell count", "@picture cells\n07:a*256\n@end\n", "t.txt:2:5", "1 to 255"},
      {"cell count zero", "@picture plain-cells\na*0\n@end\n", "t.txt:2:2", "1 to 255"},
      {"picture too long", "@picture cells\n07:a*200 07:b*56\n@end\n", "t.txt:2:10", "256 characters"},
      {"ansi code", "@picture ansi\nab\\e[7mc\n@end\n", "t.txt:2:6", "colour code 7"},
      // The code itself is named, and what follows 38 is not read as codes.
      {"ansi 256 colours", "@picture ansi\nab\\e[38;5;200mx\n@end\n", "t.txt:2:6",
       "colour code 38 is not understood; the codes are 0 1 5 22 25 30-37 39 40-47 49 90-97 100-107"},
      {"cell character part", "@picture cells\n1F:AB\n@end\n", "t.txt:2:4",
       "the character part \"AB\" is more than one character: a cell is AA:C or AA:C*N"},
      {"cell attribute part", "@picture cells\n07:a ZZ:A\n@end\n", "t.txt:2:6",
       "the attribute \"ZZ\" is not two hexadecimal digits"},
      {"cell without colon", "@picture cells\n07:a 1Fx\n@end\n", "t.txt:2:6", "\"1Fx\" has no attribute"},
      {"cell count part", "@picture cells\n07:a*12x\n@end\n", "t.txt:2:5", "the count \"*12x\" is not a number"},
      {"title of 41", "@title " + Repeat("t", 41) + "\nx\n", "t.txt:1:8", "the title has 41 characters; at most 30"},
      {"ansi sequence", "@picture ansi\n\x1b[2J\n@end\n", "t.txt:2:4", "ESC["},
      {"literal without phrases", "@phrases off\n{literal}x\n", "t.txt:2:1", "needs phrase coding"},
      {"empty last section", "x\n@section End\n", "t.txt:2:1", "at least one line"},
      {"no lines", "@title Nothing\n@# at all\n", "mkissue: t.txt", "no lines"},
      {"too many lines", Lines(16801, "x"), "t.txt:16801:1", "16,800"},
      // 252 stored bytes a line: two chunks hold 512 of them.
      {"does not fit", "@# big\n" + Lines(513, "\xE2\x95\x90" + Repeat("=", 249)), "t.txt:514:1",
       "does not fit"},
  };
}

// Looks at the first message alone, so a case may give further ones; the tests below compare the
// number of messages or the whole list.
TEST(SourceErrors, EachIsReportedAtItsPlace) {
  for (const BadSource& c : Cases()) {
    std::vector<uint8_t> image;
    std::vector<std::string> messages;
    EXPECT_FALSE(CompileSource("t.txt", c.Source, image, messages)) << c.Name;
    EXPECT_TRUE(image.empty()) << c.Name;
    // Guards messages[0] below. Being an ASSERT, it leaves the whole test, and the cases after
    // this one are not run.
    ASSERT_FALSE(messages.empty()) << c.Name;
    EXPECT_EQ(messages[0].substr(0, c.Where.size() + 2), c.Where + ": ") << c.Name << ": " << messages[0];
    EXPECT_NE(messages[0].find(c.Message), std::string::npos) << c.Name << ": " << messages[0];
  }
}

TEST(SourceErrors, AllFaultsOfASourceAreListed) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  EXPECT_FALSE(CompileSource("t.txt", "a~\nb\nc{zz}\n", image, messages));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].substr(0, 10), "t.txt:1:2:");
  EXPECT_EQ(messages[1].substr(0, 10), "t.txt:3:2:");
}

// The body would be faulty as text or as ANSI art, but with the kind refused there is no telling
// how to read it, so it is passed over up to @end. Comparing the whole list shows that nothing is
// added.
TEST(SourceErrors, ARefusedPictureGivesNoFaultsAfterIt) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  EXPECT_FALSE(CompileSource("t.txt", "@picture jpeg\n~ {zz} \\e[7m\n@end\nx\n", image, messages));
  EXPECT_EQ(messages, std::vector<std::string>{"t.txt:1:10: @picture takes ansi, cells, plain, plain-cells or an image FILE.png [width=N]"});
}

// The other side of the length and count cases above: 30 where 31 fails, 56 sections where 57
// fail, and so on. A limit changed in the tool has to be changed in both places.
TEST(SourceErrors, LimitsThemselvesAreAccepted) {
  std::vector<uint8_t> image;
  std::vector<std::string> messages;
  // The last line reaches 255 by tabs: 31 * 8 = 248, and 7 digits more. It belongs to the 56th
  // section, which so has two lines.
  std::string source = "@title " + Repeat("t", 30) + "\n" + Lines(3, "@heading " + Repeat("h", 40)) +
                       Lines(10, "@info " + Repeat("i", 58)) + "@menustyle 50\n@scheme 18\n@margin 80\n" +
                       Lines(56, "@section " + Repeat("s", 40) + "\n" + Repeat("x", 255)) +
                       Repeat("\t", 31) + "1234567\n";
  EXPECT_TRUE(CompileSource("t.txt", source, image, messages)) << (messages.empty() ? "" : messages[0]);
  // Written out as a number, so that a change of the image's size fails here even if kImageSize
  // changes with it.
  EXPECT_EQ(image.size(), 166880u);
}

}  // namespace
}  // namespace mkissue

// Sources a publisher gets wrong, or writes loosely, and what the tool makes of them.
namespace mkissue {
namespace {

namespace fs = std::filesystem;

// Drops the bool that CompileSource returns; the tests below read success from an empty list.
std::vector<std::string> Compile(const std::string& source, std::vector<uint8_t>& image) {
  std::vector<std::string> messages;
  CompileSource("t.txt", source, image, messages);
  return messages;
}

// Two sections that begin at one line would make an image the reader
// refuses; the source is told where, like every other fault.
TEST(ReviewSource, ASectionWithoutLinesIsReportedAtItsDirective) {
  struct Case {
    const char* Source;
    // The complete list in order, so an extra message fails as well. In the second case the empty
    // picture adds no line, which leaves section A as empty as in the first.
    std::vector<std::string> Messages;
  } cases[] = {
      {"@section A\n@section B\nx\n", {"t.txt:1:1: a section needs at least one line after it"}},
      {"x\n@section A\n@picture cells\n@end\n@section B\ny\n",
       {"t.txt:2:1: a section needs at least one line after it"}},
      {"@section A\n@section B\n@section C\n", {"t.txt:1:1: a section needs at least one line after it",
                                                "t.txt:2:1: a section needs at least one line after it",
                                                "t.txt:3:1: a section needs at least one line after it"}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image;
    EXPECT_EQ(Compile(c.Source, image), c.Messages) << c.Source;
    EXPECT_TRUE(image.empty());
  }
}

// Blanks an editor leaves around a directive's word, and a comment written
// without a blank after "@#", are taken as meant.
TEST(ReviewSource, DirectiveWordsMayHaveBlanksAround) {
  std::vector<uint8_t> image;
  ASSERT_EQ(Compile("@#no blank after the mark\n@output print \n@phrases  off\t\n@margin 3 \n"
                    "@picture cells \n1F:a\n@end\n{x01}x\n",
                    image),
            std::vector<std::string>{});
  // Must stop the test on failure, since the fixed offsets below would read past the end of a
  // shorter image.
  ASSERT_EQ(image.size(), document::kImageSize);
  EXPECT_EQ(image[1], 3);        // LeftMargin
  EXPECT_EQ(image[36945], 1);    // OutputRights: printing only
  EXPECT_EQ(image[36353], 0);    // PhraseCoding off
  // Eight source lines make two: the comment, the directives and @end leave none behind.
  EXPECT_EQ(image[2470], 2);     // two lines
  const uint8_t* chunk = image.data() + document::kHeaderSize;
  EXPECT_EQ(std::string(chunk, chunk + 8), std::string("\x1B\x1F" "a\x01\r\x01x\r", 8));
}

// A tab in picture art is named as a tab, not as a character code page 437
// lacks; in cell notation it separates runs like a blank.
TEST(ReviewSource, ATabInAPictureIsNamed) {
  std::vector<uint8_t> image;
  // One compile reports both pictures, so a fault in the first does not hide the second. In a text
  // line a tab is accepted and expanded instead.
  EXPECT_EQ(Compile("@picture plain\nab\tc\n@end\n@picture ansi\n\tx\n@end\n", image),
            (std::vector<std::string>{"t.txt:2:3: a tab cannot stand in a picture line: write blanks (or \u25CB for byte 9)",
                                      "t.txt:5:1: a tab cannot stand in a picture line: write blanks (or \u25CB for byte 9)"}));
  EXPECT_EQ(Compile("@picture cells\n07:a\t07:b\n@end\n", image), std::vector<std::string>{});
}

// Past the first fifty faults the rest are counted, so that a clean list is
// not taken for the whole story.
TEST(ReviewSource, FaultsBeyondTheListAreCounted) {
  std::string source;
  for (int i = 0; i < 60; ++i) source += "a~\n";
  std::vector<uint8_t> image;
  std::vector<std::string> messages = Compile(source, image);
  // Fifty faults and the line that counts the rest, 60 - 50 = 10. It also guards the two indexes
  // below.
  ASSERT_EQ(messages.size(), 51u);
  EXPECT_EQ(messages[49].substr(0, 10), "t.txt:50:2");
  EXPECT_EQ(messages[50], "mkissue: t.txt: and 10 more faults, not listed");
}

}  // namespace
}  // namespace mkissue
