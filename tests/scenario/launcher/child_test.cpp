// The swap engine and the executor with the real DOS stand-ins and real
// child processes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/dosfiles.h"
#include "platform/dosprocess.h"
#include "platform/ems.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace {

using launcher::Exec;
using launcher::Swap;

// Resident pages of [addr, addr + length) in this process, from its page map.
long OwnResidentPages(const void* addr, size_t length) {
  // The page map holds one 64-bit entry for each virtual page. A failed open or a short read gives
  // -1, not a partial count, so a caller can tell "could not look" from "nothing resident".
  int fd = open("/proc/self/pagemap", O_RDONLY);
  if (fd < 0) return -1;
  long present = 0;
  auto a = reinterpret_cast<unsigned long>(addr);
  for (unsigned long at = a; at < a + length; at += platform::kPageSize) {
    uint64_t entry = 0;
    // The file offset is the page number times eight: with 4096-byte pages, address 0x403000 is
    // page 0x403, and its entry starts at byte 0x2018.
    if (pread(fd, &entry, sizeof entry, off_t(at / platform::kPageSize * sizeof entry)) !=
        sizeof entry) {
      present = -1;
      break;
    }
    // Bit 63 is the present flag. A page whose memory was given back has it clear until something
    // touches the page again.
    if (entry >> 63) ++present;
  }
  close(fd);
  return present;
}

// Each test gets its own directory serving as drive C, with the probe in its bin folder. The probe
// is steered by environment variables it inherits and answers through the report file, so a test
// sets variables, runs the launcher and then reads the report.
class RealChild : public ::testing::Test {
 protected:
  std::string Root, Report, OldPath, OldCwd;

  void SetUp() override {
    char tmpl[] = "/tmp/launchXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Root = tmpl;
    Report = Root + "/report.txt";
    ASSERT_EQ(std::system(("mkdir -p " + Root + "/bin " + Root + "/work && cp " +
                           std::string(MAG_BIN_DIR) + "/childprobe " + Root + "/bin/")
                              .c_str()),
              0);
    char cwd[4096];
    OldCwd = getcwd(cwd, sizeof cwd) ? cwd : "/";
    OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("READER_DRIVE_C", Root.c_str(), 1);
    setenv("PATH", (Root + "/bin:" + OldPath).c_str(), 1);
    setenv("PROBE_OUT", Report.c_str(), 1);
    ASSERT_EQ(chdir((Root + "/work").c_str()), 0);

    platform::SetEndsThrow(true);
    platform::InitMemoryImage();
    platform::ResetConventionalMemory();
    platform::ConfigureEms(4096);
    platform::SetExitHandler(nullptr);
    launcher::InitSwapEngine();
    launcher::BindSwapHooks();
    platform::HeapAlloc(3000);
    // A fixed pseudo-random sequence puts one byte in every 64, which makes the filled pages
    // resident and gives them contents a bad restore would not reproduce. From 99 the first step
    // gives 1873839200, whose bits 16 to 23 store 0xB0.
    uint32_t x = 99;
    for (uint8_t* p = platform::DocumentArea(); p < platform::HeapTop(); p += 64) {
      if (p >= platform::DocumentArea() + platform::kDocumentImageSize &&
          p < platform::HeapBase())
        continue;  // the module variables stay as they are
      x = x * 1103515245u + 12345u;
      *p = uint8_t(x >> 16);
    }
  }
  void TearDown() override {
    launcher::ReleaseSwap();
    // The process has to leave the work folder before the tree holding it is removed further down.
    chdir(OldCwd.c_str());
    setenv("PATH", OldPath.c_str(), 1);
    unsetenv("READER_DRIVE_C");
    unsetenv("PROBE_OUT");
    unsetenv("PROBE_FILE");
    unsetenv("PROBE_ADDR");
    unsetenv("PROBE_LEN");
    unsetenv("PROBE_EXIT");
    platform::ResetConventionalMemory();
    platform::ConfigureEms(-1);
    platform::SetExitHandler(nullptr);
    std::system(("rm -rf " + Root).c_str());
  }

  // Values come back in the order written, one for each line with the key. The colon is part of
  // the prefix compared, so "arg" does not pick up the "argc:" line.
  std::vector<std::string> ReportLines(const std::string& key) {
    std::ifstream in(Report);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(key + ":", 0) == 0) out.push_back(line.substr(key.size() + 1));
    return out;
  }
  // The probe appends to its report, so the last line belongs to the latest run. A missing key
  // gives "(none)", which fails a comparison visibly and makes std::stoi or std::stol throw.
  std::string ReportValue(const std::string& key) {
    auto v = ReportLines(key);
    return v.empty() ? "(none)" : v.back();
  }
};

TEST_F(RealChild, GetsItsArgumentsFromTheTailFoundThroughPath) {
  launcher::ExecSwapped("CHILDPROBE", "one  two three ", false);
  EXPECT_EQ(Exec->ExecResult, 0);
  // The double blank and the trailing one in the tail must not turn into empty arguments.
  EXPECT_EQ(ReportLines("arg"), (std::vector<std::string>{"one", "two", "three"}));

  // Without this the second run's lines would be appended to the first run's and both sets of
  // arguments would be read back.
  std::remove(Report.c_str());
  // The line is 100 + 1 + 50 = 151 characters long. The child is expected to see 100 + 1 + 25 =
  // 126 of them, so the second argument arrives cut in half.
  std::string longLine = std::string(100, 'a') + " " + std::string(50, 'b');
  launcher::ExecSwapped("childprobe", platform::TextRef(std::string_view(longLine)), false);
  EXPECT_EQ(ReportLines("arg"),
            (std::vector<std::string>{std::string(100, 'a'), std::string(25, 'b')}));
}

TEST_F(RealChild, SwapFileExistsForTheRunOnlyAndOnlyWithoutEms) {
  std::string swapFile = Root + "/rdswap1.$$$";
  setenv("PROBE_FILE", swapFile.c_str(), 1);
  struct Case {
    const char* what;
    int emsKb;
    const char* during;
  } cases[] = {{"no EMS", 0, "1"}, {"EMS", 4096, "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(Report.c_str());
    platform::ConfigureEms(c.emsKb);
    launcher::ExecSwapped("CHILDPROBE", "", false);
    EXPECT_EQ(Exec->ExecResult, 0);
    EXPECT_EQ(ReportValue("file"), c.during);
    // The probe writes a mode only for a file it found, so the EMS case has none to parse. The
    // value is octal text, and masking with 077 leaves the group and other bits: 600 gives 0.
    if (c.emsKb == 0) {
      // Readable by its owner only.
      EXPECT_EQ(std::stoi(ReportValue("mode"), nullptr, 8) & 077, 0);
    }
    struct stat st;
    EXPECT_NE(lstat(swapFile.c_str(), &st), 0);
    EXPECT_FALSE(Swap->EmsInUse || Swap->DiskInUse);
  }
}

// The swap file's name put to another file while the child runs: that file
// keeps its mode, its contents and its name.
TEST_F(RealChild, ASwapFileReplacedDuringTheRunLeavesWhatReplacedItAlone) {
  const std::string swapFile = Root + "/rdswap1.$$$", victim = Root + "/work/precious.txt";
  platform::ConfigureEms(0);
  for (const char* how : {"link", "file"}) {
    SCOPED_TRACE(how);
    std::remove(Report.c_str());
    std::remove(victim.c_str());
    std::ofstream(victim) << "mine";
    // Read-only bits make a mode change made through the swap file's name show up on this file.
    ASSERT_EQ(chmod(victim.c_str(), 0444), 0);
    setenv("PROBE_FILE", swapFile.c_str(), 1);
    setenv("PROBE_SWAP_FOR", victim.c_str(), 1);
    setenv("PROBE_SWAP_HOW", how, 1);
    launcher::ExecSwapped("CHILDPROBE", "", false);
    unsetenv("PROBE_SWAP_FOR");
    // The replacement must really have happened, or the checks below would pass without testing
    // anything.
    EXPECT_EQ(ReportValue("swapped"), "1");
    struct stat st;
    ASSERT_EQ(stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    std::ifstream in(victim);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "mine");
    // What stands under the swap file's name is not the reader's to delete.
    EXPECT_EQ(lstat(swapFile.c_str(), &st), 0);
    std::remove(swapFile.c_str());
    chmod(victim.c_str(), 0644);
  }
}

TEST_F(RealChild, MemoryIsGivenBackDuringTheRunAndTheImageComesBackExactly) {
  // The whole block: the resident part and the image after it.
  char addr[32];
  // The probe parses this as hex and looks it up in its parent's page map. That works only while
  // the launcher starts the child directly, since a process in between would be the one measured.
  std::snprintf(addr, sizeof addr, "%lx", reinterpret_cast<unsigned long>(platform::ResidentArea()));
  setenv("PROBE_ADDR", addr, 1);
  setenv("PROBE_LEN", std::to_string(platform::BlockSize()).c_str(), 1);
  const long documentPages = long(platform::kDocumentImageSize / platform::kPageSize);
  for (bool ems : {true, false}) {
    SCOPED_TRACE(ems ? "EMS" : "swap file");
    std::remove(Report.c_str());
    Swap->UseEms = ems;
    ASSERT_TRUE(launcher::PrepareSwap(platform::HeapTop(), "C:\\rdswap1.$$$"));
    EXPECT_EQ(Swap->EmsInUse, ems);
    // Copying the image reads every page of it, so the copy comes before the resident count.
    std::vector<uint8_t> before(platform::ImageStart(), platform::HeapTop());
    long pagesBefore = OwnResidentPages(platform::ResidentArea(), platform::BlockSize());
    uint16_t result = launcher::ExecWithSwap("C:\\BIN\\CHILDPROBE", "x");
    // Counted before the comparison below, because reading the image would itself bring missing
    // pages in and hide a failure to restore them.
    long pagesAfter = OwnResidentPages(platform::ResidentArea(), platform::BlockSize());
    bool same = std::vector<uint8_t>(platform::ImageStart(), platform::HeapTop()) == before;
    launcher::ReleaseSwap();
    EXPECT_EQ(result, 0);
    // Only the resident part stays while the child runs.
    long during = std::stol(ReportValue("pages"));
    EXPECT_GE(pagesBefore, documentPages);
    // The probe reports -1 when it cannot read the page map, and that would otherwise satisfy the
    // upper limit.
    EXPECT_GE(during, 0);
    EXPECT_LE(during, long(platform::kResidentSize / platform::kPageSize));
    EXPECT_GE(pagesAfter, pagesBefore);
    EXPECT_TRUE(same);
  }
}

// Code 2 is a missing file and 3 a missing folder or drive. Code 5 covers a file without execute
// permission and a directory, and 11 an executable file whose contents are no program.
TEST_F(RealChild, StartFailuresGiveTheirDosCodes) {
  std::ofstream(Root + "/bin/notes.txt") << "text\n";
  std::ofstream(Root + "/bin/garbage") << std::string(64, '\x01');
  chmod((Root + "/bin/garbage").c_str(), 0755);
  struct Case {
    const char* path;
    uint16_t code;
  } cases[] = {
      {"C:\\bin\\nosuch", 2},   {"C:\\nodir\\child", 3}, {"Z:\\child", 3},
      {"C:\\bin\\notes.txt", 5}, {"C:\\bin", 5},         {"C:\\bin\\garbage", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    launcher::ExecPlain(c.path, "");
    EXPECT_EQ(Exec->ExecResult, c.code);
  }
  // Through the swap engine the code is the same, and the image comes back.
  launcher::ExecSwapped("C:\\bin\\garbage", "", false);
  EXPECT_EQ(Exec->ExecResult, 11);
}

TEST_F(RealChild, TheChildsExitCodeIsNotExamined) {
  // ExecResult tells whether the start worked, so a child ending with 7 still gives 0. The argc
  // line proves that the child ran.
  setenv("PROBE_EXIT", "7", 1);
  launcher::ExecSwapped("CHILDPROBE", "", false);
  EXPECT_EQ(Exec->ExecResult, 0);
  EXPECT_EQ(ReportValue("argc"), "0");
}

}  // namespace
