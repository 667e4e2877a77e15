// Places asked for by the host (the page's address, Back and Forward) and
// the places the key loop reports to it.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios.h"
#include "run_reader.h"

namespace viewertest {
namespace {

struct Note {
  int Top, Section;
  bool Jump;
};
std::vector<Note> Notes;

TestIssue Sections() {
  TestIssue t = TestIssue::Numbered(200);
  t.Sections = {{"One", 1}, {"Two", 50}, {"Three", 120}};
  return t;
}

TEST(Place, AskedInTheFirstMenuTheTextOpensThere) {
  struct Case {
    int Section, Line, Top, Selected;
  } cases[] = {
      {3, 0, 120, 3},     // a section: its first line, selected
      {0, 77, 77, 1},     // a line
      {0, 99999, 178, 1}, // past the end: where End goes (200 - 22)
      {0, 0, 1, 1},       // before the start
      {9, 0, 1, 1},       // no such section: nothing moves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Section << "/" << c.Line);
    ReaderRun run(Sections(), 25);
    platform::AskPlace(c.Section, c.Line);
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(viewer::Viewer->TopLine, c.Top);
    EXPECT_EQ(viewer::Viewer->SelectedSection, c.Selected);
    EXPECT_EQ(Row(25, 74, 79), "<Q>uit");  // the text, not the menu
  }
}

TEST(Place, TheKeyLoopTellsMovesFromJumps) {
  ReaderRun run(Sections(), 25);
  Notes.clear();
  platform::SetPlaceWatcher([](int top, int section, bool jump) { Notes.push_back({top, section, jump}); });
  run.Keys({Ext(kDown), kEnter, Ext(kPgDn), Ext(kEnd), Ext(kHome), Ext(kDown), Key('M'), kEsc});
  ASSERT_FALSE(run.Run().Ended);
  platform::SetPlaceWatcher(nullptr);
  // The first note is the start's: section Two chosen in the first menu.
  std::vector<std::vector<int>> got;
  for (const Note& n : Notes) got.push_back({n.Top, n.Section, n.Jump});
  std::vector<std::vector<int>> want = {
      {50, 2, 1},    // chosen in the menu: a jump, at the section's start
      {72, 0, 0},    // PgDn: a move
      {178, 0, 1},   // End
      {1, 0, 1},     // Home (section Two stays selected: line 1 is not its start)
      {2, 0, 0},     // Down
      {2, 0, 0},     // the menu left with Esc: nowhere new
  };
  EXPECT_EQ(got, want);
}

}  // namespace
}  // namespace viewertest
