// A publisher's way to a program: a source packed onto the reader, run in a
// terminal, and packed again with another issue.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tmux.h"

namespace {

using testsupport::BinPath;
using testsupport::ShellQuote;
using testsupport::TmuxSession;

class PackedProgram : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/packedreviewXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + ShellQuote(dir_)).c_str()); }

  // Packs source onto the program named base; the mkissue messages, empty
  // when all went well.
  std::string Pack(const std::string& source, const std::string& base, const std::string& out) {
    std::ofstream(dir_ + "/issue.txt", std::ios::binary) << source;
    return testsupport::RunCapture(ShellQuote(BinPath("mkissue")) + " pack " + ShellQuote(dir_ + "/issue.txt") +
                                   " -o " + ShellQuote(out) + " --reader " + ShellQuote(base) + " 2>&1");
  }
  static long Size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
  }

  std::string dir_;
};

TEST_F(PackedProgram, ShowsItsIssueAndAnotherOnceRepacked) {
  // The repeated words are stored as phrase codes; the screen shows the words.
  const std::string words = "the magazine the magazine the magazine the magazine the magazine";
  const std::string first = dir_ + "/first", second = dir_ + "/second";
  ASSERT_EQ(Pack("@title Packed Review\r\n@heading PUBLISHER'S CHOICE\r\n@margin 2\r\n@section Front\r\n" + words +
                     "\r\n{b}Bold{/b} and ═══ box\r\n@section Back\r\n@picture cells\r\n1E:*\r\n@end\r\n",
                 BinPath("reader"), first),
            "");
  {
    TmuxSession t(ShellQuote(first), 80, 25);
    ASSERT_TRUE(t.WaitFor("PUBLISHER'S CHOICE")) << t.Capture();
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitFor(words)) << t.Capture();
    auto lines = t.Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 13), "Packed Review");
    EXPECT_EQ(lines[1], "  " + words);
    EXPECT_EQ(lines[2], "  Bold and ═══ box");
    EXPECT_EQ(lines[3], "*");
    t.SendKeys("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }

  // Packing onto a packed program replaces its issue: same size, new text.
  ASSERT_EQ(Pack("@title Second Issue\nOnly line\n", first, second), "");
  EXPECT_EQ(Size(second), Size(first));
  TmuxSession t(ShellQuote(second), 80, 25);
  ASSERT_TRUE(t.WaitFor("Only line")) << t.Capture();
  EXPECT_EQ(t.Lines()[0].substr(0, 12), "Second Issue");
  EXPECT_EQ(t.Capture().find("Packed Review"), std::string::npos);
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
