/*
 * Checks the helpers that split paths and classify or lower ASCII characters, using literal
 * inputs.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/paths.h"
#include "platform/strings.h"

namespace {

TEST(Paths, BaseNameIgnoresTrailingSlashes) {
  struct Case {
    const char* path;
    const char* base;
  } cases[] = {
      {"issue.txt", "issue.txt"}, {"out/issue.txt", "issue.txt"}, {"/abs/out/", "out"},
      {"out//", "out"},           {"/issue", "issue"},            {"/", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::BaseName(c.path), c.base) << c.path;
}

// Unlike BaseName, Folder counts a trailing slash as the separator, so "out/" gives "out" and not
// ".".
TEST(Paths, FolderOfAFile) {
  EXPECT_EQ(platform::Folder("issue.txt"), ".");
  EXPECT_EQ(platform::Folder("/issue.txt"), "/");
  EXPECT_EQ(platform::Folder("/srv/mag/lpt1.prn"), "/srv/mag");
  EXPECT_EQ(platform::Folder("out/"), "out");
}

TEST(AsciiText, HexDigitsAndSmallLetters) {
  EXPECT_EQ(platform::HexDigit('0'), 0);
  EXPECT_EQ(platform::HexDigit('9'), 9);
  EXPECT_EQ(platform::HexDigit('a'), 10);
  EXPECT_EQ(platform::HexDigit('F'), 15);
  // Mostly the neighbours of the accepted ranges, such as '/' before '0' and '@' before 'A'.
  // 0x10041 would pass as 'A' if it were narrowed to a byte.
  const int notDigits[] = {'g', 'G', '/', ':', '@', '`', ' ', char(0xE1), 0x10041};
  for (int c : notDigits) EXPECT_EQ(platform::HexDigit(c), -1) << c;
  EXPECT_EQ(platform::AsciiLower("Fit AZaz@[\x8E"), "fit azaz@[\x8E");
}

}  // namespace
