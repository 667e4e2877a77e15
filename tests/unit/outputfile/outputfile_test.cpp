// A file written as it is made, in a scratch folder: nothing under any name
// until it is committed, nothing at all when it is not, and with keepOld
// never a name that is taken.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outputfile/outputfile.h"

namespace fs = std::filesystem;
using outputfile::OutputFile;

namespace {

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/outputfileXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Writes text in pieces larger and smaller than any buffer; the name taken.
  std::string Make(const std::string& name, const std::string& text, bool keepOld) {
    OutputFile f;
    std::string error, taken;
    EXPECT_TRUE(f.Open(dir + "/" + name, 0640, keepOld, error)) << error;
    for (size_t at = 0; at < text.size(); at += 70000) EXPECT_TRUE(f.Write(text.data() + at, std::min<size_t>(70000, text.size() - at)));
    EXPECT_TRUE(f.Commit(taken, error)) << error;
    return taken.substr(dir.size() + 1);
  }

  std::string dir;
};

TEST_F(OutputFileTest, NothingUnderTheNameUntilCommittedAndNothingAtAllWithout) {
  std::string big(300000, 'x');
  big[123456] = 'y';
  {
    OutputFile f;
    std::string error, taken;
    ASSERT_TRUE(f.Open(dir + "/out.pdf", 0640, false, error)) << error;
    ASSERT_TRUE(f.Write(big.data(), big.size()));
    std::vector<std::string> during = Names();
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind("out.pdf.", 0), 0u) << during[0];
    ASSERT_TRUE(f.Commit(taken, error)) << error;
    EXPECT_EQ(taken, dir + "/out.pdf");
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"out.pdf"});
  EXPECT_EQ(Read("out.pdf"), big);
  struct stat st;
  ASSERT_EQ(stat((dir + "/out.pdf").c_str(), &st), 0);
  mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0640 & ~mask);

  // Aborted, or dropped without a commit: the old file stays as it was.
  for (bool abort : {true, false}) {
    OutputFile f;
    std::string error;
    ASSERT_TRUE(f.Open(dir + "/out.pdf", 0640, false, error)) << error;
    f.Write("new", 3);
    if (abort) f.Abort();
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"out.pdf"});
  EXPECT_EQ(Read("out.pdf"), big);
}

TEST_F(OutputFileTest, KeepOldTakesTheFirstFreeName) {
  std::ofstream(dir + "/a.pdf") << "old";
  std::ofstream(dir + "/a-3.pdf") << "old";
  symlink("nothing", (dir + "/noext").c_str());
  std::ofstream(dir + "/.hidden") << "old";
  struct Case {
    std::string name, taken;
  } cases[] = {
      {"a.pdf", "a-2.pdf"}, {"a.pdf", "a-4.pdf"},  // a-3.pdf was there
      {"new.pdf", "new.pdf"},
      {"noext", "noext-2"},      // a link to nothing is a name taken too
      {".hidden", ".hidden-2"},  // a leading dot is no extension
  };
  for (const Case& c : cases) EXPECT_EQ(Make(c.name, c.name + " text", true), c.taken) << c.name;
  EXPECT_EQ(Read("a.pdf"), "old");
  EXPECT_EQ(Read("a-3.pdf"), "old");
  EXPECT_EQ(Read("a-4.pdf"), "a.pdf text");
  EXPECT_EQ(Names(), (std::vector<std::string>{".hidden", ".hidden-2", "a-2.pdf", "a-3.pdf", "a-4.pdf", "a.pdf",
                                               "new.pdf", "noext", "noext-2"}));
}

TEST_F(OutputFileTest, AFailedWriteIsReportedAtTheCommit) {
  OutputFile f;
  std::string error, taken;
  ASSERT_TRUE(f.Open("/dev/full", 0666, true, error)) << error;
  EXPECT_TRUE(f.Write("x", 1));  // buffered
  EXPECT_FALSE(f.Commit(taken, error));
  EXPECT_EQ(error, "/dev/full: No space left on device");
  // A folder that takes no files.
  EXPECT_FALSE(f.Open(dir + "/missing/out.pdf", 0666, false, error));
  EXPECT_EQ(error, dir + "/missing/out.pdf: No such file or directory");
  EXPECT_TRUE(Names().empty());
}

}  // namespace
