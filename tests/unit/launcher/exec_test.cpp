// The swapping executor against doubles: the name search, the swap file's
// placement and naming, and the choice between a swapped and a plain start.
#include <gtest/gtest.h>

#include "fakes.h"
#include "launcher/launcher.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace {

using launcher::Exec;
using launcher::Swap;

// Runs launcher calls with C:\WORK as the current directory and reads the outcome from the
// doubles: Proc.Log for starts, Dos for swap file traffic, and the launcher's own Exec and Swap
// state for results.
class Executor : public fakes::LauncherTest {
 protected:
  void Arrange() override {
    Dos.Drives[2].Cwd = "WORK";
    Dos.AddDir("C:\\WORK");
    Dos.AddDir("C:\\BIN");
    Dos.AddDir("C:\\TOOLS");
  }
  // Returns the first start in the log, with the five characters of "exec " cut off. A test that
  // starts more than one program has to clear the log in between or it sees the earlier one.
  std::string Started() const {
    for (const std::string& l : Proc.Log)
      if (l.rfind("exec ", 0) == 0) return l.substr(5);
    return "(nothing)";
  }
  std::string SwapName() const { return std::string(Exec->SwapFileName.View()); }
};

TEST_F(Executor, NameSearch) {
  // The lower-case ".com" and ".exe" in the expected names are the extensions the search adds
  // itself; a name found as given keeps its own spelling. Relative PATH entries count from
  // C:\WORK, so "SUB" gives C:\WORK\SUB and ".\..\BIN" gives C:\BIN.
  struct Case {
    const char* what;
    std::vector<const char*> files;
    const char* path;
    const char* name;
    const char* started;
  } cases[] = {
      {".com anywhere before .exe", {"C:\\TOOLS\\CHILD.COM", "C:\\WORK\\CHILD.EXE"},
       "C:\\BIN;C:\\TOOLS", "CHILD", "C:\\TOOLS\\CHILD.com"},
      {"the name itself before PATH", {"C:\\WORK\\CHILD.EXE", "C:\\BIN\\CHILD.EXE"},
       "C:\\BIN", "CHILD.EXE", "CHILD.EXE"},
      {"found unchanged stays unexpanded", {"C:\\WORK\\SUB\\RUN.COM"}, "", "SUB\\RUN.COM",
       "SUB\\RUN.COM"},
      {"a name with a dot gets no extension", {"C:\\BIN\\PROG.X.COM"}, "C:\\BIN", "PROG.X",
       "PROG.X"},
      {"an extensionless file on PATH", {"C:\\BIN\\TOOL"}, "C:\\TOOLS;C:\\BIN\\", "TOOL",
       "C:\\BIN\\TOOL"},
      {"a relative PATH entry becomes a full path", {"C:\\WORK\\SUB\\X.COM"}, "SUB;..\\BIN",
       "X", "C:\\WORK\\SUB\\X.com"},
      {"dot and dot-dot resolved", {"C:\\BIN\\Y.EXE"}, ".\\..\\BIN", "Y", "C:\\BIN\\Y.exe"},
      {"found nowhere: tried as given", {}, "C:\\BIN", "NOSUCH", "NOSUCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    // Drops the previous row's files and also the directories SetUp has just added through
    // Arrange. The fake disk finds files by full name, so they need no entry for their parent
    // directory.
    Dos.Entries.clear();
    Dos.AddDir("C:\\WORK\\SUB");
    for (const char* f : c.files) Dos.AddFile(f);
    Proc.Log.clear();
    Proc.Path = c.path;
    launcher::ExecSwapped(c.name, "", false);
    EXPECT_EQ(Started(), c.started);
  }
}

TEST_F(Executor, ResultCodes) {
  Dos.AddFile("C:\\BIN\\CHILD.EXE");
  // The answer of the start is passed through as the result, a failure code as much as a success.
  Proc.ExecAnswer = 5;
  launcher::ExecSwapped("CHILD", "", false);
  EXPECT_EQ(Exec->ExecResult, 5);
  Proc.ExecAnswer = 0;
  launcher::ExecSwapped("CHILD", "", false);
  EXPECT_EQ(Exec->ExecResult, 0);
  // Not found anywhere: the start's own answer stands.
  Proc.ExecAnswer = 2;
  launcher::ExecSwapped("NOSUCH", "", false);
  EXPECT_EQ(Exec->ExecResult, 2);
  // Swapping fails before the start.
  Ems.FailMapAt = Ems.Maps + 1;
  // Ran() looks through the whole log, and the starts above would make it true.
  Proc.Log.clear();
  launcher::ExecSwapped("CHILD", "", false);
  EXPECT_EQ(Exec->ExecResult, 1);
  EXPECT_FALSE(Proc.Ran());
}

TEST_F(Executor, EmptyNameStartsNothingAndNamesNoSwapFile) {
  // Adding ".COM" to an empty name would match this file, so the name has to be refused before any
  // search. ExecResult is set to 0 first so that the 2 can come only from this call.
  Dos.AddFile("C:\\WORK\\.COM");
  Exec->ExecResult = 0;
  launcher::ExecSwapped("", "x", false);
  EXPECT_EQ(Exec->ExecResult, 2);
  EXPECT_TRUE(Proc.Log.empty());
  EXPECT_TRUE(Exec->SwapFileName.Empty());
}

TEST_F(Executor, SwappedRunHandsTheVectorsBackAroundTheChildAndReleases) {
  Dos.AddFile("C:\\BIN\\CHILD.EXE");
  launcher::ExecSwapped("CHILD", "  40 /q ", false);
  // The vectors go back before the child runs and are taken over again after it returns; the whole
  // log is compared, so the order counts too.
  std::vector<std::string> expected{"hand", "exec C:\\BIN\\CHILD.exe", "take"};
  EXPECT_EQ(Proc.Log, expected);
  // The tail reaches the child with its leading and trailing blanks intact.
  EXPECT_EQ(Proc.Tails.at(0), "  40 /q ");
  EXPECT_FALSE(Swap->EmsInUse);
  EXPECT_FALSE(Swap->DiskInUse);
  // EMS took the image: no swap file was made.
  EXPECT_EQ(Dos.Writes, 0);
  EXPECT_FALSE(Dos.Has(SwapName()));
}

TEST_F(Executor, PlainStarts) {
  Dos.AddFile("C:\\BIN\\CHILD.EXE");
  // NoSwap asks for a plain start even though there is room. In the second row neither EMS nor the
  // 1,000 free bytes on C: can hold the image, and the launcher falls back to the same plain
  // start.
  struct Case {
    const char* what;
    bool noSwap, emsAbsent;
    int64_t free;
  } cases[] = {
      {"NoSwap", true, false, 100'000'000},
      {"no EMS, no room on disk", false, true, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Proc.Log.clear();
    Ems.Absent = c.emsAbsent;
    Dos.Drives[2].Free = c.free;
    uint16_t freeBefore = 0, total = 0;
    // Counted on the production manager before and after the run, so pages allocated and then
    // forgotten on the plain route would show as a difference.
    Ems.Real().PageCounts(freeBefore, total);
    launcher::ExecSwapped("CHILD", "a", c.noSwap);
    std::vector<std::string> expected{"hand", "exec C:\\BIN\\CHILD.exe", "take"};
    EXPECT_EQ(Proc.Log, expected);
    EXPECT_EQ(Dos.Writes, 0);
    uint16_t freeAfter = 0;
    Ems.Real().PageCounts(freeAfter, total);
    EXPECT_EQ(freeAfter, freeBefore);
    EXPECT_EQ(Exec->ExecResult, 0);
  }
}

TEST_F(Executor, PlainStartTakesTheWholePath) {
  // Host folders run deeper than DOS paths; a program must not fail to start
  // because its path was cut.
  std::string longName = "C:\\" + std::string(90, 'A');
  launcher::ExecPlain(fakes::Ref(longName), "");
  EXPECT_EQ(Started(), longName);
}

TEST_F(Executor, APathDirectoryTooLongForTheNameIsNotSearched) {
  // The name cut short to fit would be another file: C:\<250 x B>\CH.
  std::string dir = "C:\\" + std::string(249, 'B');
  Dos.AddDir(dir.c_str());
  Dos.AddFile((dir + "\\CH").c_str());
  EXPECT_TRUE(launcher::SearchPath(fakes::Ref("CHILD"), fakes::Ref(dir)).Empty());
  EXPECT_EQ(std::string(launcher::SearchPath(fakes::Ref("CH"), fakes::Ref(dir)).View()),
            dir + "\\CH");
}

TEST_F(Executor, SwapFilePlacement) {
  // The root of the current drive is taken if that drive is fixed, then C:'s root if C: is fixed,
  // and otherwise the current drive's root after all.
  struct Case {
    const char* what;
    int current;
    uint8_t currentMedia;
    bool haveC;
    uint8_t mediaC;
    const char* expected;
  } cases[] = {
      {"current drive fixed", 3, 0xF8, true, 0xF8, "D:\\"},
      {"current not fixed, C: fixed", 0, 0xF0, true, 0xF8, "C:\\"},
      {"current not fixed, C: not fixed", 0, 0xF0, true, 0xF0, "A:\\"},
      {"no C:", 0, 0xF0, false, 0xF8, "A:\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Assigning a new disk keeps the object's address, so the pointer registered in SetUp still
    // leads to it.
    Dos = fakes::FakeDos();
    Dos.Drives[2].Exists = c.haveC;
    Dos.Drives[2].Media = c.mediaC;
    Dos.Drives[2].Cwd = "WORK";
    Dos.AddDir("C:\\WORK");
    Dos.Drives[c.current].Exists = true;
    Dos.Drives[c.current].Media = c.currentMedia;
    Dos.Current = uint8_t(c.current);
    Dos.Drives[c.current].Cwd = "GAMES\\OLD";
    // The fake refuses to change into a directory that has no entry, so GAMES\OLD must exist for
    // the chooser to be able to return to it.
    Dos.AddDir(std::string(1, char('A' + c.current)) + ":\\GAMES");
    Dos.AddDir(std::string(1, char('A' + c.current)) + ":\\GAMES\\OLD");
    EXPECT_EQ(launcher::ChooseSwapDirectory().View(), c.expected);
    // The current drive and directories are as they were.
    EXPECT_EQ(Dos.Current, c.current);
    EXPECT_EQ(Dos.Drives[c.current].Cwd, "GAMES\\OLD");
    // Without a C: drive there is no directory on it to compare.
    if (c.haveC && c.current != 2) {
      EXPECT_EQ(Dos.Drives[2].Cwd, "WORK");
    }
  }
}

TEST_F(Executor, SwapFileNaming) {
  const uint16_t today = fakes::FakeDos::Packed(3, 7);
  const uint16_t yesterday = fakes::FakeDos::Packed(3, 6);
  const uint16_t older = fakes::FakeDos::Packed(3, 5);
  // The fake clock stands at 7 March, so a file from the 6th still counts as live and one from the
  // 5th as stale. The search moves up from the start digit past live files and stops at 9, where
  // the name is handed out even if a file has it.
  struct Case {
    const char* what;
    int startDigit;
    std::vector<std::pair<int, uint16_t>> files;  // digit, date
    bool undeletable;
    int expectedDigit;
    std::vector<int> deleted;
  } cases[] = {
      {"free name", 1, {}, false, 1, {}},
      {"today's file", 1, {{1, today}}, false, 2, {}},
      {"yesterday's is not stale", 1, {{1, yesterday}}, false, 2, {}},
      {"stale file deleted and reused", 1, {{1, older}}, false, 1, {1}},
      {"stale file that will not go", 1, {{1, older}}, true, 2, {}},
      {"stale after a live one", 1, {{1, today}, {2, older}}, false, 2, {2}},
      // Stale leftovers under every digit go, above and below the one used.
      {"stale ones under higher digits", 1, {{1, today}, {4, older}, {9, older}}, false, 2, {4, 9}},
      {"stale one below the digit", 3, {{1, older}, {3, today}}, false, 4, {1}},
      {"8 in use gives 9 unseen", 8, {{8, today}, {9, today}}, false, 9, {}},
      {"every digit in use", 1,
       {{1, today}, {2, today}, {3, today}, {4, today}, {5, today}, {6, today}, {7, today},
        {8, today}, {9, today}},
       false, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Dos = fakes::FakeDos();
    Exec->SwapDigit = uint8_t(c.startDigit);
    auto nameOf = [](int d) { return "C:\\rdswap" + std::to_string(d) + ".$$$"; };
    for (auto [digit, date] : c.files) {
      // Hidden and system, so the file is found only by a search whose mask asks for both.
      Dos.AddFile(nameOf(digit), platform::kAttrHidden | platform::kAttrSystem, date);
      if (c.undeletable) Dos.Undeletable.insert(Dos.Key(std::string_view(nameOf(digit))));
    }
    launcher::ChooseSwapFileName("C:\\");
    EXPECT_EQ(SwapName(), nameOf(c.expectedDigit));
    EXPECT_EQ(Exec->SwapDigit, c.expectedDigit);
    std::vector<std::string> deleted;
    for (int d : c.deleted) deleted.push_back(Dos.Key(std::string_view(nameOf(d))));
    // Order matters as well: the leftovers under 4 and 9 go in rising order. A refused deletion is
    // not recorded, so the row with the undeletable file expects an empty list.
    EXPECT_EQ(Dos.Deleted, deleted);
  }
}

TEST_F(Executor, DigitIsKeptFromRunToRun) {
  Dos.AddFile("C:\\BIN\\CHILD.EXE");
  Dos.AddFile("C:\\rdswap1.$$$", platform::kAttrHidden, fakes::FakeDos::Packed(3, 7));
  launcher::ExecSwapped("CHILD", "", false);
  EXPECT_EQ(SwapName(), "C:\\rdswap2.$$$");
  // With digit 1 free again, the second run still uses 2: the search starts from the stored digit
  // and does not go back to 1.
  Dos.Delete("C:\\rdswap1.$$$");
  launcher::ExecSwapped("CHILD", "", false);
  EXPECT_EQ(SwapName(), "C:\\rdswap2.$$$");
}

TEST_F(Executor, StaleFilesGoEvenWithoutSwapping) {
  Dos.AddFile("C:\\BIN\\CHILD.EXE");
  for (bool noSwap : {true, false}) {
    SCOPED_TRACE(noSwap ? "NoSwap" : "EMS");
    // Added afresh in each round because the round before deleted it. 2 January is well before the
    // fake's 7 March.
    Dos.AddFile("C:\\rdswap1.$$$", platform::kAttrHidden, fakes::FakeDos::Packed(1, 2));
    Dos.Deleted.clear();
    launcher::ExecSwapped("CHILD", "", noSwap);
    EXPECT_EQ(Dos.Deleted, std::vector<std::string>{"C:\\RDSWAP1.$$$"});
    EXPECT_EQ(Dos.Writes, 0);
  }
}

TEST_F(Executor, AllDigitsTakenFallsBackToAPlainStart) {
  Dos.AddFile("C:\\BIN\\CHILD.EXE");
  // Leaves only the disk to swap to. All nine files carry today's date, so none is stale and no
  // name is free.
  Ems.Absent = true;
  for (int d = 1; d <= 9; ++d)
    Dos.AddFile("C:\\rdswap" + std::to_string(d) + ".$$$", platform::kAttrHidden,
                fakes::FakeDos::Packed(3, 7));
  launcher::ExecSwapped("CHILD", "", false);
  EXPECT_EQ(Started(), "C:\\BIN\\CHILD.exe");
  EXPECT_EQ(Dos.Writes, 0);
  EXPECT_TRUE(Dos.Has("C:\\rdswap9.$$$"));  // somebody else's file is left alone
}

TEST(StaleSwapFile, ComparesDayAndMonthOnly) {
  fakes::FakeDos dos;
  // There is no fixture here, so the test installs the disk itself for its date, and takes it out
  // again before dos goes out of scope.
  platform::SetDosFiles(&dos);
  // Since the year is not compared, a file from 7 March 2020 passes for one of today. 30 December
  // seen on 1 January is not stale either, although two days have passed.
  struct Case {
    int fileMonth, fileDay, todayMonth, todayDay;
    bool stale;
  } cases[] = {
      {3, 5, 3, 7, true},  {3, 5, 3, 6, false}, {1, 31, 3, 1, true},
      {1, 31, 2, 2, false}, {3, 7, 3, 7, false}, {12, 30, 1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fileDay << "." << c.fileMonth << " on " << c.todayDay
                                    << "." << c.todayMonth);
    dos.Month = uint16_t(c.todayMonth);
    dos.Day = uint16_t(c.todayDay);
    // The date goes in the upper 16 bits and the time, zero here, in the lower. 5 March 2020 packs
    // to 0x5065, giving 0x50650000.
    uint32_t packed = uint32_t(fakes::FakeDos::Packed(c.fileMonth, c.fileDay, 2020)) << 16;
    EXPECT_EQ(launcher::IsStaleSwapFile(packed), c.stale);
  }
  platform::SetDosFiles(nullptr);
}

}  // namespace

// The executor and the swap engine as a run meets them: what the started
// program receives, swapped or plain.
namespace {

class ExecutorRun : public fakes::LauncherTest {
 protected:
  // Collects every start rather than the first, so a second, unwanted start in one run would fail
  // the comparison.
  std::vector<std::string> Starts() const {
    std::vector<std::string> out;
    for (const std::string& l : Proc.Log)
      if (l.rfind("exec ", 0) == 0) out.push_back(l.substr(5));
    return out;
  }
};

// A program found through PATH in a deep folder (the host's folders can be
// much longer than a DOS path): swapped or not, the same full path starts.
TEST_F(ExecutorRun, ADeepProgramPathStartsWholeSwappedAndPlain) {
  const std::string dir = "C:\\HOME\\READER\\PROJECTS\\MAGAZINE\\ISSUE7\\BUILD\\RELEASE\\BIN";
  const std::string program = dir + "\\LINEDEMO";
  // The path is 66 characters long. The two assertions hold the test to its purpose if the folder
  // names are ever edited: longer than 63, but no longer than 79.
  ASSERT_GT(program.size(), 63u);
  ASSERT_LE(program.size(), 79u);
  Dos.AddDir(dir);
  Dos.AddFile(program);
  Proc.Path = dir;
  struct Case {
    const char* what;
    bool noSwap, useEms;
  } cases[] = {{"to EMS", false, true}, {"to the swap file", false, false}, {"plain", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Proc.Log.clear();
    // The switch stays as it was set from one row to the next, so each row sets it, the plain one
    // included.
    launcher::Swap->UseEms = c.useEms;
    launcher::ExecSwapped("LINEDEMO", "", c.noSwap);
    EXPECT_EQ(launcher::Exec->ExecResult, 0);
    EXPECT_EQ(Starts(), std::vector<std::string>{program});
  }
}

}  // namespace
