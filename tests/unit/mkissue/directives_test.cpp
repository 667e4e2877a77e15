// Directives that lay text out as the writer pasted it: tab stops and tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"
#include "text.h"

namespace mkissue {
namespace {

// The stored text of each line, or the first message when the build fails.
std::vector<std::string> Built(const std::string& source) {
  Compiled out;
  // A failed build comes back as its first message in place of the lines, so one comparison serves
  // sources that build and sources that fail. at() throws if there is no message, which fails the
  // test.
  if (!Compile("t.txt", source, CompileOptions(), out)) return {out.Messages.at(0)};
  std::vector<std::string> lines;
  for (const Line& line : out.Parsed.Result.Lines) lines.push_back(line.Text);
  return lines;
}

// Before @tabs a tab is stored as it is. With stops every 4 columns, a is followed by 3 blanks;
// abcd ends on a stop, so its tab runs on to column 8, and the two tabs after e reach 16. Emphasis
// codes and the -C- and [X:prog] prefixes take no column, so ab gets 2 blanks in both lines. {tab}
// stays a tab even under @tabs 4, and @tabs off ends the expansion.
TEST(Tabs, ExpandToStopsFromTheFirstShownColumn) {
  EXPECT_EQ(Built("a\tb\n@tabs 4\na\tb\nabcd\te\t\tf\n{b}x{/b}\ty\n-C-ab\tc\n[X:prog]ab\tc\n{tab}x\n"
                  "@tabs off\na\tb\n"),
            (std::vector<std::string>{"a\tb", "a   b", "abcd    e       f", "\x06x\x05   y", "-C-ab  c",
                                      "[X:prog]ab  c", "\tx", "a\tb"}));
}

TEST(Tabs, AWidthOutOfRangeIsAnError) {
  EXPECT_EQ(Built("@tabs 0\nx\n"), std::vector<std::string>{"t.txt:1:7: @tabs takes off or a tab width; the width "
                                                             "must be a number from 1 to 80"});
  EXPECT_EQ(Built("@tabs wide\nx\n")[0].substr(0, 10), "t.txt:1:7:");
}

// The stored lines as the screen shows their characters.
std::vector<std::string> Shown(const std::string& source) {
  std::vector<std::string> lines = Built(source);
  // A message is passed on unconverted. It is known by being the one line and starting with the
  // source's name, so a test text must not itself look like that.
  if (lines.size() == 1 && lines[0].starts_with("t.txt:")) return lines;
  for (std::string& line : lines) line = Cp437ToDisplay(line);
  return lines;
}

// The first column is 13 wide for "Pear | quince", whose escaped bar belongs to the cell, and a
// blank on each side makes its rule 15 long. Price sets 5 for the second, so 1.20 gets one blank
// of padding before the margin.
TEST(Table, BoxDrawnInTheWidthsOfItsColumnsWithADoubleHeaderRule) {
  EXPECT_EQ(Shown("@table\nName | Price\n---\nApple | {b}1.20{/b}\nPear \\| quince |\n@end\n"),
            (std::vector<std::string>{
                "\u250C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                "\u2500\u252C\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2510",
                "\u2502 Name          \u2502 Price \u2502",
                "\u255E\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2550"
                "\u2550\u256A\u2550\u2550\u2550\u2550\u2550\u2550\u2550\u2561",
                // Emphasis takes no column; a missing last cell is empty.
                "\u2502 Apple         \u2502 {x06}1.20{x05}  \u2502",
                "\u2502 Pear | quince \u2502       \u2502",
                "\u2514\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
                "\u2500\u2534\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2518"}));
}

TEST(Table, AsciiWithoutAHeaderAndWithPipesAtTheEnds) {
  EXPECT_EQ(Shown("@table ascii\n| a | bb |\n|ccc|d|\n@end\n"),
            (std::vector<std::string>{"+-----+----+", "| a   | bb |", "| ccc | d  |", "+-----+----+"}));
}

// Wider than @wrap allows: the widest columns are narrowed, their cells
// wrapped at blanks (a word too long broken), and every row ruled off.
TEST(Table, CellsAreWrappedWhereTheTableWouldPassTheWidth) {
  // Both long cells have 21 characters, and bars and margins take 7, so with the 3 of Key the
  // table would be 31 wide. The second column gives up one: "screen" moves down, and the single
  // long word loses its last letter to a second line.
  EXPECT_EQ(Shown("@wrap 30\n@table ascii\nKey | Meaning\n---\nF1 | Shows the help screen\n"
                  "Esc | Incomprehensibilities\n@end\n"),
            (std::vector<std::string>{"+-----+----------------------+", "| Key | Meaning              |",
                                      "+=====+======================+", "| F1  | Shows the help       |",
                                      "|     | screen               |", "+-----+----------------------+",
                                      "| Esc | Incomprehensibilitie |", "|     | s                    |",
                                      "+-----+----------------------+"}));
}

// In the last case two columns spend 7 on bars and margins and need one character for each cell,
// hence the 9.
TEST(Table, FaultsAreReportedAtTheirPlace) {
  struct Case {
    std::string Source, Message;
  } cases[] = {
      {"@table\na | b\nc | d | e | f\n@end\n",
       "t.txt:3:9: this row has 4 cells; the table has 2, as its first row (line 2) has: cell 3 begins here"},
      {"@table\na | b\nc | d\n---\n@end\n",
       "t.txt:4:1: a rule of dashes belongs right under the table's first row, which it makes the header"},
      {"@table\na | b\n", "t.txt:1:1: @table without @end"},
      {"@table\na\n@title x\n@end\n", "t.txt:3:1: only rows, comments and @end inside a table (begun on line 1)"},
      {"@picture plain\n@table\n@end\n", "t.txt:2:1: @table inside a picture (begun on line 1)"},
      {"@table\na ~ b\n@end\n", "t.txt:2:3: a \"~\" cannot stand in a table cell: byte 126 is the page mark"},
      {"@table\n@end\nx\n", "t.txt:1:1: a table needs at least one row"},
      {"@wrap 8\n@table\na | b\n@end\n", "t.txt:2:1: a table of 2 columns needs at least 9 columns of the screen; "
                                         "it has 8"},
  };
  for (const Case& c : cases) EXPECT_EQ(Built(c.Source), std::vector<std::string>{c.Message}) << c.Source;
}

}  // namespace
}  // namespace mkissue
