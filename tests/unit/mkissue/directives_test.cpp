// Directives that lay text out as the writer pasted it: tab stops and tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"

namespace mkissue {
namespace {

// The stored text of each line, or the first message when the build fails.
std::vector<std::string> Built(const std::string& source) {
  Compiled out;
  if (!Compile("t.txt", source, CompileOptions(), out)) return {out.Messages.at(0)};
  std::vector<std::string> lines;
  for (const Line& line : out.Parsed.Result.Lines) lines.push_back(line.Text);
  return lines;
}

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

}  // namespace
}  // namespace mkissue
