/*
 * Checks the functions that read marker lines against tables of literal text: IsMarkerLine by line
 * number in a loaded document, MarkerLength and ScanMarker on the text itself. A marker opens with
 * a capital "[X" in the first column; the tables then settle where it closes, which switches count
 * and where its command lies.
 */
#include "launcher/markers.h"

#include <gtest/gtest.h>

#include "test_issue.h"

namespace {

using launcher::IsMarkerLine;
using launcher::MarkerLength;
using launcher::MarkerParts;
using launcher::ScanMarker;

TEST(Markers, IsMarkerLine) {
  fixture::Doc d;
  d.Lines = {
      "[X:demo.exe]Run it",         // 1 marker
      "[x:demo.exe]lower case x",   // 2
      " [X:demo.exe]leading blank", // 3
      std::string("\0[\x01X\x01:\x01]\x01", 9),  // 4 picture line "[X:]"
      "plain",                      // 5
  };
  fixture::Load(d);
  EXPECT_TRUE(IsMarkerLine(1));
  EXPECT_FALSE(IsMarkerLine(2));
  EXPECT_FALSE(IsMarkerLine(3));
  EXPECT_EQ(document::LineText(4, true).View(), "[X:]");
  EXPECT_FALSE(IsMarkerLine(4));
  EXPECT_FALSE(IsMarkerLine(5));
  EXPECT_FALSE(IsMarkerLine(6));  // beyond the last line
  EXPECT_FALSE(IsMarkerLine(0));
}

TEST(Markers, MarkerLength) {
  // A closed marker counts through its "]". An unclosed one gives the text length plus one, 7 for
  // "[X:abc". A "]" directly behind the X does not close, so "[X]ab]c" runs on to the second one.
  struct Case {
    const char* text;
    int length;
  } cases[] = {
      {"[X:a]b", 5}, {"[X:abc", 7}, {"abc", 0}, {"[X]ab]c", 6},
      {"[X", 3}, {"", 0}, {"[x:a]b", 0}, {"[X -P:run.com]Text", 14},
  };
  for (const Case& c : cases) EXPECT_EQ(MarkerLength(c.text), c.length) << c.text;
  std::string longest = "[X" + std::string(253, 'a');
  EXPECT_EQ(MarkerLength(std::string_view(longest)), 255);
}

TEST(Markers, ScanMarker) {
  struct Case {
    const char* text;
    bool ok, noPause, noSwap;
    const char* command;
  } cases[] = {
      {"[X -P -S:demo.exe 40 /q]Run the demonstration", true, true, true, "demo.exe 40 /q"},
      {"[X-p:run.com]", true, true, false, "run.com"},
      {"[X -P:run.com]", true, true, false, "run.com"},
      {"[X -Q:run.com]", true, false, false, "run.com"},
      {"[X-s-P:x]", true, true, true, "x"},
      {"[X -P -S -P:x]", true, true, true, "x"},   // a third switch is passed over
      {"[X junk -P:x]", true, false, false, "x"},  // a slot not starting "-" reads nothing
      {"[X:]]", false, false, false, ""},          // ":]" is an empty command
      {"[X:a]", true, false, false, "a"},
      {"[X -S:]text", false, false, true, ""},     // empty command
      {"[X -S run]", false, false, true, ""},      // no ":"
      {"[X:abc", false, false, false, ""},         // unclosed
      {"[x:abc]", false, false, false, ""},
  };
  for (const Case& c : cases) {
    // Preset so that ScanMarker has to clear the flags and the length itself.
    MarkerParts parts{true, true, 9, 9};
    bool ok = ScanMarker(c.text, parts);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(parts.NoPause, c.noPause) << c.text;
    EXPECT_EQ(parts.NoSwap, c.noSwap) << c.text;
    if (ok) {
      std::string text = c.text;
      // CommandStart counts from 1: in "[X:a]" the command starts at 4, index 3 here.
      EXPECT_EQ(text.substr(parts.CommandStart - 1, parts.CommandLength), c.command) << c.text;
    } else {
      EXPECT_EQ(parts.CommandLength, 0) << c.text;
    }
  }
}

}  // namespace
