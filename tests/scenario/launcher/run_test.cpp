// The X key in the running reader on the headless display: selection,
// the run's screens, the pause prompt and the error screens.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "console/video.h"
#include "launcher/launcher.h"
#include "platform/bios.h"
#include "platform/dosprocess.h"
#include "platform/ems.h"
#include "run_reader.h"

namespace {

using namespace viewertest;

// The program start, answered by the test; everything else is the
// production stand-in.
class StartDouble : public platform::DosProcess {
 public:
  // Calls other than Exec are forwarded here, so memory blocks, vectors and the environment behave
  // as in production while no program is started.
  platform::DosProcess& Real() { return platform::ProductionDosProcess(); }
  // What Exec returns to the launcher: 0 for a child that ran, otherwise a DOS error code.
  uint16_t Answer = 0;
  // Exec adds one entry to each list per call. They grow over a whole test, so loops that run
  // several cases clear Started first.
  std::vector<std::string> Started, Tails;
  // Called from inside Exec, at the moment a real child would be running. Tests use it to look at
  // the screen or change it as a child might.
  std::function<void()> DuringChild;

  platform::ShortString<255> EnvironmentValue(platform::TextRef n) override {
    return Real().EnvironmentValue(n);
  }
  uint16_t EnvironmentSegment() override { return Real().EnvironmentSegment(); }
  uint16_t Exec(platform::TextRef path, const platform::ExecParamBlock& block) override {
    Started.emplace_back(path.View());
    // The tail is counted, not terminated: byte 0 is the length and the text starts at byte 1. For
    // "one two " byte 0 is 8.
    Tails.emplace_back(reinterpret_cast<const char*>(block.CommandTail + 1),
                       block.CommandTail[0]);
    if (DuringChild) DuringChild();
    return Answer;
  }
  uint16_t ProgramSegment() override { return Real().ProgramSegment(); }
  uint16_t BlockParagraphs(uint16_t s) override { return Real().BlockParagraphs(s); }
  uint16_t ResizeBlock(uint16_t s, uint16_t p, uint16_t& l) override {
    return Real().ResizeBlock(s, p, l);
  }
  uint16_t AllocateBlock(uint16_t p, uint16_t& s, uint16_t& l) override {
    return Real().AllocateBlock(p, s, l);
  }
  uint16_t FreeBlock(uint16_t s) override { return Real().FreeBlock(s); }
  void HandBackVectors() override { Real().HandBackVectors(); }
  void TakeOverVectors() override { Real().TakeOverVectors(); }
};

// The fixture swaps in its own program start and an empty drive C, then plays scripted keys to a
// reader. A script that stops early leaves the screen as it was at that point, which is how
// prompts are examined.
class XKey : public ::testing::Test {
 protected:
  StartDouble Start;
  std::string Root, OldPath;

  void SetUp() override {
    char tmpl[] = "/tmp/xkeyXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
    setenv("READER_DRIVE_C", Root.c_str(), 1);
    // No host program may answer to the markers' names.
    OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", Root.c_str(), 1);
    platform::ResetConventionalMemory();
    platform::ConfigureEms(4096);
    platform::SetDosProcess(&Start);
  }
  void TearDown() override {
    // Start is a member of the fixture, so the platform must let go of its address before the
    // fixture is destroyed.
    platform::SetDosProcess(nullptr);
    unsetenv("READER_DRIVE_C");
    setenv("PATH", OldPath.c_str(), 1);
    platform::ConfigureEms(-1);
    std::system(("rm -rf " + Root).c_str());
  }

  // Lines 1..count, with markers at the given lines.
  static TestIssue Issue(int count, std::vector<std::pair<int, std::string>> markers) {
    TestIssue t = TestIssue::Numbered(count);
    t.LeftMargin = 0;
    for (auto& [line, text] : markers) t.Lines[size_t(line - 1)] = text;
    return t;
  }
  // A row of nothing but blanks gives an empty string, which lets tests compare it with "".
  static std::string Trimmed(int row) {
    std::string s = Row(row);
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
  }
};

const std::string kPause = "Press any key to return to text viewer";
const std::string kSelect =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";

TEST_F(XKey, OneMarkerRunsAtOnceAndPausesAboveTheBottomRow) {
  ReaderRun run(Issue(40, {{3, "[X:child  one two ]Run the child"}}));
  std::string firstRow;
  bool cursorShown = false;
  Start.DuringChild = [&] {
    firstRow = Row(1);
    cursorShown = platform::CurrentView().CursorVisible;
  };
  // No key follows the X, so the run stops inside the pause and the prompt is still on the screen
  // for the checks.
  run.Keys({Key('x')});
  ASSERT_FALSE(run.Run().Ended);
  ASSERT_EQ(Start.Started, std::vector<std::string>{"CHILD"});
  EXPECT_EQ(Start.Tails[0], "one two ");  // leading blanks go, trailing ones stay
  // The message is 15 characters, and 65 blanks fill the 80 columns, so nothing of the viewer's
  // text may remain on that row.
  EXPECT_EQ(firstRow, "Executing CHILD" + Blanks(65));
  EXPECT_TRUE(cursorShown);
  // The prompt over what the child left, one row above the bottom.
  EXPECT_EQ(Trimmed(24), kPause);
  // The prompt has 38 characters. Centred in 80 columns it leaves 21 blanks before it and covers
  // columns 22 to 59.
  EXPECT_TRUE(AttrsAre(24, 22, 22 + int(kPause.size()) - 1, 0x0E));
  EXPECT_EQ(Trimmed(1), "Executing CHILD");
}

TEST_F(XKey, AfterThePauseTheViewerComesBack) {
  ReaderRun run(Issue(40, {{3, "[X:child]Run the child"}}));
  run.Keys({Key('X'), Key(' ')});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(Start.Started.size(), 1u);
  EXPECT_EQ(Row(4, 1, 13), "Run the child");
  EXPECT_EQ(Row(2, 1, 4), "L001");
  EXPECT_TRUE(AttrsAre(25, 1, 80, 0x70));  // the status row
  EXPECT_FALSE(platform::CurrentView().CursorVisible);
}

TEST_F(XKey, NoPauseComesBackAtOnce) {
  // The -p before the colon turns the pause off, so the single X is enough to reach the viewer
  // again.
  ReaderRun run(Issue(40, {{2, "[X -p:quiet]Quiet"}}));
  run.Keys({Key('x')});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_EQ(Start.Started, std::vector<std::string>{"QUIET"});
  EXPECT_NE(Trimmed(24), kPause);
  EXPECT_EQ(Row(3, 1, 5), "Quiet");
}

TEST_F(XKey, ErrorScreens) {
  struct Case {
    const char* what;
    std::string marker;
    uint16_t answer;
    std::vector<std::string> rows;  // rows 10..
    // False only for the marker with a blank right after the colon: its program name is empty, and
    // the launcher reports that without trying a start.
    bool started;
  } cases[] = {
      {"not found", "[X:nosuch.exe]x", 2, {"NOSUCH.EXE not found.  Press any key."}, true},
      {"empty name", "[X: arg]x", 0, {"not found.  Press any key."}, false},
      {"not enough memory", "[X:big]x", 8,
       {"Not enough memory to run program.", "Consider increasing the availability of",
        "either EMS memory or disk space on current drive.", "Press any key."},
       true},
      {"any other", "[X:bad]x", 11, {"Cannot execute BAD   Press any key."}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start.Started.clear();
    Start.Answer = c.answer;
    ReaderRun run(Issue(40, {{2, c.marker}}));
    run.Keys({Key('x')});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(!Start.Started.empty(), c.started);
    for (int row = 1; row <= 25; ++row) {
      // For rows above 10 the subtraction wraps to a huge index, so the row test has to come
      // first. Rows without an expected text must be blank: a message of four lines fills rows 10
      // to 13 and nothing else.
      size_t k = size_t(row - 10);
      std::string want = row >= 10 && k < c.rows.size() ? c.rows[k] : "";
      EXPECT_EQ(Trimmed(row), want) << "row " << row;
    }
    // The column comes first here, the other way round from AttrsAre.
    EXPECT_EQ(Attr(40, 10), 0x0E);
    EXPECT_EQ(Attr(1, 1), 0x07);
  }
}

TEST_F(XKey, SelectionAmongSeveralMarkers) {
  // Markers on the window's first and last rows, and one below the window.
  auto issue = Issue(60, {{1, "[X:first]First"}, {23, "[X:last]Last"}, {30, "[X:below]Below"}});
  struct Case {
    const char* what;
    // Ext makes a key known by its extended code alone. 88 is also the character code of a capital
    // X, so the last case checks that the two are not confused.
    std::vector<ScriptKey> keys;
    int highlightedRow;   // 0: selection over
    std::vector<std::string> started;
  } cases[] = {
      {"starts on the first", {Key('x')}, 2, {}},
      {"up wraps to the last", {Key('x'), Ext(kUp)}, 24, {}},
      {"left is up", {Key('x'), Ext(kLeft)}, 24, {}},
      {"down wraps to the first", {Key('x'), Ext(kDown), Ext(kDown)}, 2, {}},
      {"other keys leave it", {Key('x'), Ext(kRight), Key('a'), Ext(kPgDn)}, 24, {}},
      {"enter runs the highlighted", {Key('x'), Ext(kDown), kEnter, Key(' ')}, 0, {"LAST"}},
      {"lowercase x runs", {Key('x'), Key('x'), Key(' ')}, 0, {"FIRST"}},
      {"esc runs nothing", {Key('x'), kEsc}, 0, {}},
      {"an extended 88 ends without running", {Key('x'), Ext(88)}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start.Started.clear();
    Start.Answer = 0;
    ReaderRun run(issue);
    for (const ScriptKey& k : c.keys) run.Keys({k});
    ASSERT_FALSE(run.Run().Ended);
    if (c.highlightedRow) {
      EXPECT_EQ(Row(25), kSelect);
      EXPECT_TRUE(AttrsAre(25, 1, 80, 0x4E));
      EXPECT_TRUE(AttrsAre(c.highlightedRow, 1, 80, 0x30));
      // The other visible marker must have lost, or never had, the highlight, so moving it may not
      // leave two rows marked.
      int other = c.highlightedRow == 2 ? 24 : 2;
      EXPECT_FALSE(AttrsAre(other, 1, 80, 0x30));
    } else {
      EXPECT_NE(Row(25), kSelect);
      EXPECT_FALSE(AttrsAre(2, 1, 80, 0x30));
      EXPECT_FALSE(AttrsAre(24, 1, 80, 0x30));
      EXPECT_EQ(Row(2, 1, 5), "First");
    }
    EXPECT_EQ(Start.Started, c.started);
  }
}

TEST_F(XKey, MarkersOutsideTheWindowAreNotOffered) {
  ReaderRun run(Issue(60, {{30, "[X:below]Below"}, {40, "[X:further]Further"}}));
  run.Keys({Key('x')});
  ASSERT_FALSE(run.Run().Ended);
  EXPECT_TRUE(Start.Started.empty());
  EXPECT_NE(Row(25), kSelect);
}

TEST_F(XKey, ChildLeavingFewerRowsOrGraphics) {
  struct Case {
    const char* what;
    int rows;
    uint16_t modeLeft;  // set by the "child" through the video BIOS
    int promptRow;      // 0: not looked at
    // Taller screens are expected back after the child leaves 25 rows, whereas 50 text rows left
    // by a child are kept. A graphics mode gives way to text again.
    int rowsAfter;
    // Cases that do not name an adapter get VGA. The 8x8 font gives 43 rows on EGA's 350 scan
    // lines and 50 on VGA's 400.
    platform::Adapter adapter = platform::Adapter::Vga;
  } cases[] = {
      {"50 rows, child leaves 80x25", 50, 0x03, 24, 50},
      {"43 rows on EGA, child leaves 80x25", 43, 0x03, 24, 43, platform::Adapter::Ega},
      {"25 rows, child leaves 50 rows of text", 25, 0x1112, 49, 50},
      {"25 rows, child leaves mode 13h", 25, 0x13, 0, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Start.DuringChild = [&] {
      platform::Regs r;
      // 0x1112 is a font-loading call, not a mode number, so 80x25 text is set first for the font
      // to act on. The other values go straight into AX as a mode set: AH is 0 and AL the mode.
      if (c.modeLeft == 0x1112) {  // 80x25 text with the 8x8 font: 50 rows on VGA
        r.ax = 0x0003;
        platform::Int10(r);
        r = platform::Regs{};
        r.ax = 0x1112;
      } else {
        r.ax = c.modeLeft;
      }
      platform::Int10(r);
    };
    // The prompt needs a reader of its own whose script ends in the pause. The second reader below
    // gets the extra key and goes on to the viewer.
    if (c.promptRow) {
      ReaderRun run(Issue(80, {{2, "[X:child]Run"}}), c.rows, c.adapter);
      run.Keys({Key('x')});
      ASSERT_FALSE(run.Run().Ended);
      EXPECT_EQ(Trimmed(c.promptRow), kPause);
    }
    ReaderRun run(Issue(80, {{2, "[X:child]Run"}}), c.rows, c.adapter);
    run.Keys({Key('x'), Key(' ')});
    ASSERT_FALSE(run.Run().Ended);
    platform::VideoView v = platform::CurrentView();
    EXPECT_TRUE(v.TextMode);
    EXPECT_EQ(v.Rows, c.rowsAfter);
    // The console's own row count and the display's must agree, or the status row would be drawn
    // in the wrong place.
    EXPECT_EQ(console::Video->ScreenRows, c.rowsAfter);
    EXPECT_TRUE(AttrsAre(c.rowsAfter, 1, 80, 0x70));
  }
}

}  // namespace

namespace {

// A tuned height comes back after a run; the pause prompt is one row above
// the bottom; a resize while the child ran is taken after the pause (which
// only a key ends), not by it.
TEST_F(XKey, TunedHeightsAroundARun) {
  struct Case {
    // Resized is 0 when the height stays alone. In the last case 30 rows become 40 during the
    // child, yet the prompt is still expected on row 29, and 40 rows only after the key.
    int Rows, PromptRow, Resized, RowsAfter;
  } cases[] = {{24, 23, 0, 24}, {30, 29, 0, 30}, {37, 36, 0, 37}, {30, 29, 40, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rows << " rows, resized to " << c.Resized);
    Start.DuringChild = [&] {
      if (c.Resized) platform::AnnounceRows(c.Resized);
    };
    {
      ReaderRun run(Issue(80, {{2, "[X:child]Run"}}), c.Rows);
      run.Keys({Key('x')});
      ASSERT_FALSE(run.Run().Ended);
      EXPECT_EQ(Trimmed(c.PromptRow), kPause);
    }
    ReaderRun run(Issue(80, {{2, "[X:child]Run"}}), c.Rows);
    run.Keys({Key('x'), Key(' ')});
    ASSERT_FALSE(run.Run().Ended);
    EXPECT_EQ(console::Video->ScreenRows, c.RowsAfter);
    EXPECT_EQ(platform::CurrentView().Rows, c.RowsAfter);
    EXPECT_TRUE(AttrsAre(c.RowsAfter, 1, 80, 0x70));
    // The last item of the status row ends in column 79, and it must be found on the bottom row of
    // the new height.
    EXPECT_EQ(Row(c.RowsAfter, 74, 79), "<Q>uit");
    EXPECT_EQ(viewer::Viewer->TopLine, 1);  // the blank ended the pause
  }
}

}  // namespace
