// The static reader and a packed one alone in an empty root (only /dev bound
// in, no terminfo, no /etc, no /proc): each starts, shows its first screen,
// pages, searches, writes T's file and prints into the current folder, and
// opens nothing outside its own file, /dev and that folder.  Needs root for
// chroot and the bind mount, and skips without it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "reader_steps.h"
#include "tmux.h"

using testsupport::BinPath;
using testsupport::ShellQuote;
using testsupport::TmuxSession;

namespace {

class EmptyRoot : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef MAG_DYNAMIC_READER
    GTEST_SKIP() << "this build's reader is not one static program";
#endif
    if (geteuid() != 0) GTEST_SKIP() << "an empty root needs root (chroot, mount)";
    char tmpl[] = "/tmp/emptyrootXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    root_ = dir_ + "/root";
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/dev").c_str(), 0755), 0);
    if (mount("/dev", (root_ + "/dev").c_str(), nullptr, MS_BIND, nullptr) != 0)
      GTEST_SKIP() << "cannot bind /dev into the empty root here";
    mounted_ = true;
  }
  void TearDown() override {
    const std::string dev = root_ + "/dev";
    if (mounted_ && umount2(dev.c_str(), 0) != 0 && umount2(dev.c_str(), MNT_DETACH) != 0) {
      // Never delete through a /dev that is still bound in.
      ADD_FAILURE() << dev << " is still mounted: " << dir_ << " left as it is";
      return;
    }
    if (!dir_.empty()) std::system(("rm -rf --one-file-system " + ShellQuote(dir_)).c_str());
  }

  // The program copied into the root as /NAME, run there in tmux under
  // strace (the log outside the root).
  std::unique_ptr<TmuxSession> Start(const std::string& program, const std::string& name) {
    EXPECT_EQ(std::system(("cp " + ShellQuote(program) + " " + ShellQuote(root_ + "/" + name)).c_str()), 0);
    return std::make_unique<TmuxSession>("strace -f -qq -e trace=%file -o " + ShellQuote(dir_ + "/trace") +
                                             " chroot " + ShellQuote(root_) + " /" + name,
                                         80, 25, std::vector<std::string>{"TERM=xterm-256color"});
  }
  std::string InRoot(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // PgDn, a search, T and P, as on any machine.
  void UseIt(TmuxSession& t, const std::string& found) {
    ASSERT_TRUE(t.WaitRow(25, " L: "));
    std::string before = t.Row(25);
    t.SendKeys("NPage");
    EXPECT_TRUE(t.WaitUntil([&] { return t.Row(25) != before; }, "move by PgDn"));
    t.Type("f");
    ASSERT_TRUE(t.WaitRow(25, "Text to find:"));
    t.Type(found);
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitRow(25, "<G>lobal or <L>ocal search? G"));
    t.Type("g");
    ASSERT_TRUE(t.WaitRow(25, " L: "));
    // Found in any case, on the screen it moved to.
    std::string screen = t.Capture();
    for (char& c : screen) c = char(std::tolower(uint8_t(c)));
    EXPECT_NE(screen.find(found), std::string::npos) << t.Capture();
    ASSERT_TRUE(testsupport::WriteWhole(t, "out.txt"));
    ASSERT_TRUE(t.WaitRow(25, " L: "));
    ASSERT_TRUE(testsupport::StartPrintWhole(t));
    ASSERT_TRUE(t.WaitRow(25, " L: "));
    t.Sync();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0) << t.Capture();
    EXPECT_NE(InRoot("out.txt").find(found), std::string::npos);
    EXPECT_NE(InRoot("lpt1.prn").find(found), std::string::npos);
  }

  // The paths the program's file calls reached: none outside its own file,
  // /dev and the current folder (the root's top).
  void ExpectNothingElseOpened(const std::string& name) {
    std::ifstream in(dir_ + "/trace");
    std::string line;
    bool started = false;
    const std::regex call(R"(^\d+ +\w+\((?:AT_FDCWD, )?"([^"]*)\".*= (-?\d+))");
    int calls = 0;
    while (std::getline(in, line)) {
      if (line.find("execve(\"/" + name + "\"") != std::string::npos) started = true;
      std::smatch m;
      if (!started || !std::regex_search(line, m, call) || m[2] == "-1") continue;
      ++calls;
      const std::string path = m[1];
      const bool ownFile = path == "/" + name;
      const bool device = path.rfind("/dev/", 0) == 0;
      const bool currentFolder = path.find('/', path.find_first_not_of('/')) == std::string::npos;
      EXPECT_TRUE(ownFile || device || currentFolder) << line;
    }
    EXPECT_TRUE(started) << "no trace of /" << name;
    EXPECT_GT(calls, 0) << "the trace holds no file call that succeeded";
  }

  std::string dir_, root_;
  bool mounted_ = false;
};

TEST_F(EmptyRoot, TheStaticReaderWorksAloneAndOpensNothingElse) {
  auto t = Start(BinPath("reader"), "reader");
  ASSERT_TRUE(t->WaitFor("Q to quit")) << t->Capture();  // the shipped issue's section menu
  t->SendKeys("Enter");
  UseIt(*t, "screen");
  ExpectNothingElseOpened("reader");
}

TEST_F(EmptyRoot, APackedReaderWorksAloneAndOpensNothingElse) {
  std::string source = dir_ + "/issue.txt";
  {
    std::ofstream src(source);
    src << "@title Packed for an empty root\n@margin 0\n@phrases off\n";
    for (int n = 1; n <= 60; ++n) src << "Line " << n << " of the packed issue\n";
    src << "The needle is here\n";
  }
  ASSERT_EQ(testsupport::RunCapture(ShellQuote(BinPath("mkissue")) + " pack " + ShellQuote(source) + " -o " +
                                    ShellQuote(dir_ + "/packed") + " --reader " + ShellQuote(BinPath("reader")) +
                                    " 2>&1"),
            "");
  auto t = Start(dir_ + "/packed", "packed");
  ASSERT_TRUE(t->WaitFor("Packed for an empty root")) << t->Capture();
  UseIt(*t, "needle");
  ExpectNothingElseOpened("packed");
}

}  // namespace
