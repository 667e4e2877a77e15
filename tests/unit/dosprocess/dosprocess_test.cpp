// The DOS process and EMS stand-ins on their own: file-name parsing, the
// modelled memory blocks, the PATH in DOS form and the EMS manager.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>
#include <string>

#include "platform/dosfiles.h"
#include "platform/dosprocess.h"
#include "platform/ems.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace {

// Drive byte and the 11 name bytes as one string, so a whole block compares in a single check:
// drive 2 with "DATA" reads "2DATA" and seven blanks. The digit form holds for drive numbers 0 to
// 9.
std::string FcbText(const uint8_t* fcb) {
  return std::string(1, char('0' + fcb[0])) + std::string(reinterpret_cast<const char*>(fcb + 1), 11);
}

TEST(ParseFileName, FillsTheControlBlock) {
  // The rows count what is consumed as well as what is stored. "  ;  b:data" uses 5 separator
  // characters and 6 of name, 11 in all. "verylongname.text" uses all 17 though only 8 + 3
  // characters are kept. "/q" stops at once: nothing used, blank name. Status 1 goes with
  // wildcards, and a star fills the rest of its field with question marks.
  struct Case {
    const char* text;
    const char* fcb;  // drive digit, 8 + 3 characters
    int used;
    uint8_t status;
  } cases[] = {
      {"readme.txt rest\r", "0README  TXT", 10, 0},
      {"  ;  b:data\r", "2DATA       ", 11, 0},
      {",x.c\r", "0X       C  ", 4, 0},
      {"*.doc\r", "0????????DOC", 5, 1},
      {"verylongname.text\r", "0VERYLONGTEX", 17, 0},
      {"a?c\r", "0A?C        ", 3, 1},
      {"/q\r", "0           ", 0, 0},
      {"\r", "0           ", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t fcb[16];
    // The filler is neither blank nor zero, so a byte the parser leaves untouched shows up in the
    // comparisons below. The starting status of 9 does the same for a status that is not set.
    std::memset(fcb, 0xAA, sizeof fcb);
    uint8_t status = 9;
    const uint8_t* text = reinterpret_cast<const uint8_t*>(c.text);
    const uint8_t* next = platform::ParseFileName(text, 1, fcb, status);
    EXPECT_EQ(FcbText(fcb), c.fcb);
    EXPECT_EQ(next - text, c.used);
    EXPECT_EQ(status, c.status);
    for (int i = 12; i < 16; ++i) EXPECT_EQ(fcb[i], 0);
  }
}

// The first parse stops on the blank at offset 5. The second is handed that blank and has to skip
// it as a leading separator, which is how a command tail yields two file names in a row.
TEST(ParseFileName, SecondParseGoesOnWhereTheFirstStopped) {
  const uint8_t* text = reinterpret_cast<const uint8_t*>("one.a two.b\r");
  uint8_t f1[16], f2[16], status;
  const uint8_t* next = platform::ParseFileName(text, 1, f1, status);
  platform::ParseFileName(next, 1, f2, status);
  EXPECT_EQ(FcbText(f1), "0ONE     A  ");
  EXPECT_EQ(FcbText(f2), "0TWO     B  ");
}

// The blocks belong to the one production process, so each test starts from a fresh image and a
// fresh block chain. P is bound before SetUp runs and refers to the same object after the reset.
class ConventionalMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::InitMemoryImage();
    platform::ResetConventionalMemory();
  }
  platform::DosProcess& P = platform::ProductionDosProcess();
};

TEST_F(ConventionalMemory, ReaderBlockIsItsImageAndWhatItAsksFor) {
  uint16_t psp = P.ProgramSegment();
  // Sizes are in paragraphs of 16 bytes. Adding 15 before the division rounds up: 4097 bytes would
  // need 257 paragraphs, not 256.
  EXPECT_EQ(P.BlockParagraphs(psp), (256 + platform::BlockSize() + 19344 + 15) / 16);
  EXPECT_LT(psp + P.BlockParagraphs(psp), platform::kConventionalTop);
  EXPECT_NE(P.EnvironmentSegment(), psp);
}

TEST_F(ConventionalMemory, ShrinkAndGrowBack) {
  uint16_t psp = P.ProgramSegment();
  uint16_t full = P.BlockParagraphs(psp), largest = 0;
  ASSERT_EQ(P.ResizeBlock(psp, 272, largest), 0);
  EXPECT_EQ(P.BlockParagraphs(psp), 272);
  ASSERT_EQ(P.ResizeBlock(psp, full, largest), 0);
  EXPECT_EQ(P.BlockParagraphs(psp), full);
  // More than all memory: refused, with what the block could have.
  EXPECT_EQ(P.ResizeBlock(psp, 0xF000, largest), 8);
  // A refused resize leaves the block at its old size. With nothing allocated above it, the
  // largest possible size runs from the segment to the top of memory. Error 8 is too little
  // memory, and 9 is a segment that starts no block.
  EXPECT_EQ(P.BlockParagraphs(psp), full);
  EXPECT_EQ(largest, platform::kConventionalTop - psp);
  EXPECT_EQ(P.ResizeBlock(0x1234, 10, largest), 9);
}

TEST_F(ConventionalMemory, AResidentProgramAboveTheReaderStopsItGrowingBack) {
  uint16_t psp = P.ProgramSegment();
  uint16_t full = P.BlockParagraphs(psp), largest = 0, tsr = 0;
  ASSERT_EQ(P.ResizeBlock(psp, 272, largest), 0);
  ASSERT_EQ(P.AllocateBlock(64, tsr, largest), 0);
  EXPECT_EQ(tsr, psp + 272 + 1);  // right above the reader, after its header
  EXPECT_EQ(P.ResizeBlock(psp, full, largest), 8);
  // The resident block sits directly above, so the reader could have no more than the 272
  // paragraphs it already holds. Once that block is freed, the same request succeeds.
  EXPECT_EQ(largest, 272);
  ASSERT_EQ(P.FreeBlock(tsr), 0);
  EXPECT_EQ(P.ResizeBlock(psp, full, largest), 0);
}

TEST(DosEnvironment, PathInDosFormWithTheProgramFolderLast) {
  char self[] = "launcher_unit_tests";
  char* argv[] = {self, nullptr};
  platform::StartProgram(1, argv);
  char tmpl[] = "/tmp/envtestXXXXXX";
  // mkdtemp writes the final name over the X's, so the template has to be a writable array and
  // root is copied from it afterwards.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string root = tmpl;
  const std::string a = root + "/usr/bin", b = root + "/opt/x", accented = root + "/jos\xC3\xA9",
                    foreign = root + "/\xE6\x97\xA5\xE6\x9C\xAC", outside = "/usr/bin";
  std::string many;
  // Each folder takes over 30 characters in DOS form, so the forty together come to more than
  // 1,300, far beyond the 255 the last part of the test allows.
  for (int i = 0; i < 40; ++i) {
    std::string d = root + "/long/folder" + std::to_string(i);
    std::system(("mkdir -p " + d).c_str());
    many += ":" + d;
  }
  std::system(("mkdir -p " + a + " " + b + " '" + accented + "' '" + foreign + "'").c_str());
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The variables have to be set before the reset, because the reset builds the DOS environment
  // from them. The lower-case "path" also shows that the lookup ignores case.
  auto pathWith = [&](const std::string& driveC, const std::string& host) {
    setenv("READER_DRIVE_C", driveC.c_str(), 1);
    setenv("PATH", host.c_str(), 1);
    platform::ResetConventionalMemory();
    return std::string(platform::ProductionDosProcess().EnvironmentValue("path").View());
  };
  // The host folder each DOS folder of the search path names.
  auto hostFolders = [](const std::string& dosPath) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < dosPath.size()) {
      size_t semi = dosPath.find(';', from);
      // The last folder has no semicolon after it, so the end of the string closes it.
      if (semi == std::string::npos) semi = dosPath.size();
      std::string dir = dosPath.substr(from, semi - from);
      out.push_back(platform::ProductionDosFiles().HostPath(platform::TextRef(std::string_view(dir))));
      from = semi + 1;
    }
    return out;
  };
  const std::string own(platform::ProgramFolder());
  // In the first row the missing, empty, relative and repeated entries all drop out, and "/opt/x/"
  // loses its slash. /usr/bin lies outside the root given as C:, so it becomes D:, and the
  // program's folder follows as E:.
  struct Case {
    const char* what;
    std::string driveC, host, expected;
    std::vector<std::string> folders;
  } cases[] = {
      // Folders outside C:'s root, the program's own among them, get drives.
      {"C: elsewhere", root, a + ":/nonexistent/bin::relative:" + a + ":" + b + "/:" + outside,
       "C:\\usr\\bin;C:\\opt\\x;D:\\;E:\\", {a, b, outside, own}},
      // A name code page 437 can write is written in it; one it cannot gets a
      // drive.
      {"names beyond ASCII", root, accented + ":" + foreign, "C:\\jos\x82;D:\\;E:\\", {accented, foreign, own}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = pathWith(c.driveC, c.host);
    EXPECT_EQ(path, c.expected);
    // Mapping the DOS folders back to the host proves that each assigned drive letter leads to the
    // right folder, which the text alone cannot show.
    EXPECT_EQ(hostFolders(path), c.folders);
  }
  // A file in a folder of its own drive is found there.
  std::ofstream(foreign + "/prog") << "x";
  pathWith(root, foreign);
  EXPECT_EQ(platform::ProductionDosFiles().HostPath("D:\\PROG"), foreign + "/prog");

  // Too many folders for 255 characters: long names get drives, then the
  // last folders give way, but not the usual homes of programs nor the
  // program's own folder.
  std::string path = pathWith("/", a + many + ":/usr/bin:/bin");
  EXPECT_LE(path.size(), 255u);
  std::vector<std::string> folders = hostFolders(path);
  // Where /bin and /usr/bin are one folder, four entries mean the first folder, that one, the
  // program's own and at least one of the long ones. The assertion also keeps front() and back()
  // off an empty list.
  ASSERT_GE(folders.size(), 4u);
  EXPECT_EQ(folders.front(), a);
  EXPECT_EQ(folders.back(), own);
  // (/bin may be /usr/bin under another name, and then comes once.)
  char usrBin[4096], bin[4096];
  // The search path holds resolved names, so both folders are resolved before they are looked for.
  ASSERT_TRUE(realpath("/usr/bin", usrBin) && realpath("/bin", bin));
  auto has = [&](const std::string& f) { return std::find(folders.begin(), folders.end(), f) != folders.end(); };
  EXPECT_TRUE(has(usrBin));
  EXPECT_TRUE(has(bin));

  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("READER_DRIVE_C");
  // Reset once more after the variables are back, or later tests in this process would see an
  // environment built from the temporary folders.
  platform::ResetConventionalMemory();
  std::system(("rm -rf " + root).c_str());
}

class EmsManager : public ::testing::Test {
 protected:
  void SetUp() override { platform::ConfigureEms(256); }  // 16 pages
  // -1 returns to the configured default, which READER_EMS can set, so the 16 pages do not carry
  // over into other tests.
  void TearDown() override { platform::ConfigureEms(-1); }
  platform::Ems& E() { return platform::ProductionEms(); }
};

TEST_F(EmsManager, AllocatesWithinItsSizeOnly) {
  ASSERT_TRUE(E().OpenDevice("EMMXXXX0"));
  EXPECT_FALSE(E().OpenDevice("EMMXXXX1"));
  uint16_t h1 = 0, h2 = 0, h3 = 0, freePages = 0, total = 0;
  // 17 pages exceed the whole pool of 16 and give 0x87, while 7 exceed only the 6 still free after
  // the first 10 and give 0x88. Asking for none is 0x89. A handle already given back is unknown,
  // 0x83.
  EXPECT_EQ(E().Allocate(17, h1), 0x87);
  EXPECT_EQ(E().Allocate(0, h1), 0x89);
  ASSERT_EQ(E().Allocate(10, h1), 0);
  EXPECT_EQ(E().Allocate(7, h2), 0x88);
  ASSERT_EQ(E().Allocate(6, h2), 0);
  E().PageCounts(freePages, total);
  EXPECT_EQ(freePages, 0);
  EXPECT_EQ(total, 16);
  EXPECT_EQ(E().Deallocate(h1), 0);
  EXPECT_EQ(E().Deallocate(h1), 0x83);
  EXPECT_EQ(E().Allocate(10, h3), 0);
}

TEST_F(EmsManager, PagesKeepTheirContentsThroughTheFrame) {
  uint16_t h = 0, seg = 0;
  ASSERT_EQ(E().Allocate(3, h), 0);
  ASSERT_EQ(E().PageFrame(seg), 0);
  uint8_t* frame = E().FrameMemory(seg);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(E().FrameMemory(uint16_t(seg + 1)), nullptr);
  // All three logical pages pass through physical page 0, each filled while it is mapped. The
  // second loop finds 'a', 'b' and 'c' again, so remapping must keep what was written.
  for (uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(E().Map(h, 0, page), 0);
    std::memset(frame, 'a' + page, platform::kEmsPageSize);
  }
  // Page 1 under physical page 2 as well: the same memory.
  ASSERT_EQ(E().Map(h, 2, 1), 0);
  EXPECT_EQ(frame[2 * platform::kEmsPageSize + 5], 'b');
  for (uint16_t page = 0; page < 3; ++page) {
    ASSERT_EQ(E().Map(h, 0, page), 0);
    EXPECT_EQ(frame[0], 'a' + page);
    EXPECT_EQ(frame[platform::kEmsPageSize - 1], 'a' + page);
  }
  // The handle owns logical pages 0 to 2 and the frame has physical pages 0 to 3, so 3 and 4 are
  // the first values out of range.
  EXPECT_EQ(E().Map(h, 0, 3), 0x8A);
  EXPECT_EQ(E().Map(h, 4, 0), 0x8B);
  EXPECT_EQ(E().Map(99, 0, 0), 0x83);
}

TEST_F(EmsManager, SaveAndRestoreThePageMap) {
  uint16_t h = 0, other = 0, seg = 0;
  ASSERT_EQ(E().Allocate(2, h), 0);
  ASSERT_EQ(E().Allocate(1, other), 0);
  E().PageFrame(seg);
  uint8_t* frame = E().FrameMemory(seg);
  E().Map(other, 0, 0);
  frame[0] = 'O';
  E().Map(h, 0, 1);
  frame[0] = 'H';
  // The map saved under h shows the other handle's page. Mapping h over it then makes the restore
  // visible: 'H' turns back into 'O'. A handle holds one saved map at a time and cannot be freed
  // until that map is restored.
  E().Map(other, 0, 0);
  ASSERT_EQ(E().SavePageMap(h), 0);
  EXPECT_EQ(E().SavePageMap(h), 0x8D);
  EXPECT_EQ(E().Deallocate(h), 0x86);
  E().Map(h, 0, 1);
  EXPECT_EQ(frame[0], 'H');
  ASSERT_EQ(E().RestorePageMap(h), 0);
  EXPECT_EQ(frame[0], 'O');
  EXPECT_EQ(E().RestorePageMap(h), 0x8E);
  EXPECT_EQ(E().Deallocate(h), 0);
}

TEST(EmsAbsent, NoManagerWithoutPages) {
  platform::ConfigureEms(0);
  EXPECT_FALSE(platform::ProductionEms().OpenDevice("EMMXXXX0"));
  uint16_t h = 0;
  EXPECT_NE(platform::ProductionEms().Allocate(1, h), 0);
  setenv("READER_EMS", "0", 1);
  // READER_EMS counts only when the size is configured with -1, so the variable has to be set
  // before this call and removed before the next.
  platform::ConfigureEms(-1);
  EXPECT_FALSE(platform::ProductionEms().OpenDevice("EMMXXXX0"));
  unsetenv("READER_EMS");
  platform::ConfigureEms(-1);
  EXPECT_TRUE(platform::ProductionEms().OpenDevice("EMMXXXX0"));
}

}  // namespace
