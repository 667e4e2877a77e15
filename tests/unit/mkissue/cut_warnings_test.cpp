// Section names the reader will cut or draw over something are warned of
// at their line, with the room they get.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli.h"

namespace mkissue {
namespace {

// count sections named by name(i), each with one line, after a title.
std::string Sections(const std::string& title, int count, std::string (*name)(int)) {
  std::string s = "@title " + title + "\n";
  for (int i = 0; i < count; ++i) s += "@section " + name(i) + "\nx\n";
  return s;
}

std::vector<std::string> Warnings(const std::string& source) {
  Compiled out;
  EXPECT_TRUE(Compile("t.txt", source, CompileOptions(), out)) << (out.Errors.empty() ? "" : out.Errors[0]);
  return out.Warnings;
}

TEST(CutWarnings, NamesWiderThanTheMenusColumnsOrTheTitleRowsRoom) {
  struct Case {
    const char* Name;
    std::string Source;
    std::vector<std::string> Warnings;  // all of them, in order
  } cases[] = {
      // Three columns from 33 sections: 22 characters each.
      {"three columns", Sections("T", 33, [](int i) { return std::string(i == 5 ? 23 : 22, 'n'); }),
       {"t.txt:12:10: warning: the section name has 23 characters; the menu of 33 sections in three columns cuts "
        "it to 22, on the title row too"}},
      // Trailing blanks are dropped by the reader before it measures.
      {"blanks at the end", Sections("T", 33, [](int) { return std::string(22, 'n') + "   "; }), {}},
      // Two columns: 38 inside the frame.
      {"two columns", Sections("T", 32, [](int i) { return std::string(i == 0 ? 39 : 38, 'n'); }),
       {"t.txt:2:10: warning: the section name has 39 characters; the menu of 32 sections in two columns has room "
        "for 38 inside its frame, and a longer name is drawn over the frame"}},
      // One column: the whole 40, beside a title of up to 22 characters.
      {"one column", Sections(std::string(22, 't'), 16, [](int) { return std::string(40, 'n'); }), {}},
      // A title of 30: "§-" and the name, centred in 23-64, may start at 31.
      {"beside a long title", Sections(std::string(30, 't'), 2, [](int i) { return std::string(24 + i, 'n'); }),
       {"t.txt:4:10: warning: the section name has 25 characters; beside the title of 30 characters the title row "
        "has room for 24, and a longer name is written over the end of the title"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Warnings(c.Source), c.Warnings) << c.Name;
}

// The reported case: forty names of 33 characters, each warned of.
TEST(CutWarnings, EveryNameCutIsWarnedOf) {
  std::vector<std::string> w = Warnings(Sections("Issue", 40, [](int) { return std::string(33, 'n'); }));
  ASSERT_EQ(w.size(), 40u);
  EXPECT_EQ(w[39].substr(0, 21), "t.txt:80:10: warning:");
}

}  // namespace
}  // namespace mkissue
