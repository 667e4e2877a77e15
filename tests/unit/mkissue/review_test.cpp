// Sources and files a publisher gets wrong, or writes loosely, and what the
// tool makes of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "document/image.h"

namespace mkissue {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Compile(const std::string& source, std::vector<uint8_t>& image) {
  std::vector<std::string> messages;
  CompileSource("t.txt", source, image, messages);
  return messages;
}

// Two sections that begin at one line would make an image the reader
// refuses; the source is told where, like every other fault.
TEST(ReviewSource, ASectionWithoutLinesIsReportedAtItsDirective) {
  struct Case {
    const char* Source;
    std::vector<std::string> Messages;
  } cases[] = {
      {"@section A\n@section B\nx\n", {"t.txt:1:1: a section needs at least one line after it"}},
      {"x\n@section A\n@picture cells\n@end\n@section B\ny\n",
       {"t.txt:2:1: a section needs at least one line after it"}},
      {"@section A\n@section B\n@section C\n", {"t.txt:1:1: a section needs at least one line after it",
                                                "t.txt:2:1: a section needs at least one line after it",
                                                "t.txt:3:1: a section needs at least one line after it"}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image;
    EXPECT_EQ(Compile(c.Source, image), c.Messages) << c.Source;
    EXPECT_TRUE(image.empty());
  }
}

// Blanks an editor leaves around a directive's word, and a comment written
// without a blank after "@#", are taken as meant.
TEST(ReviewSource, DirectiveWordsMayHaveBlanksAround) {
  std::vector<uint8_t> image;
  ASSERT_EQ(Compile("@#no blank after the mark\n@output print \n@phrases  off\t\n@margin 3 \n"
                    "@picture cells \n1F:a\n@end\n{x01}x\n",
                    image),
            std::vector<std::string>{});
  ASSERT_EQ(image.size(), document::kImageSize);
  EXPECT_EQ(image[1], 3);        // LeftMargin
  EXPECT_EQ(image[36945], 1);    // OutputRights: printing only
  EXPECT_EQ(image[36353], 0);    // PhraseCoding off
  EXPECT_EQ(image[2470], 2);     // two lines
  const uint8_t* chunk = image.data() + document::kHeaderSize;
  EXPECT_EQ(std::string(chunk, chunk + 8), std::string("\x1B\x1F" "a\x01\r\x01x\r", 8));
}

// A tab in picture art is named as a tab, not as a character code page 437
// lacks; in cell notation it separates runs like a blank.
TEST(ReviewSource, ATabInAPictureIsNamed) {
  std::vector<uint8_t> image;
  EXPECT_EQ(Compile("@picture plain\nab\tc\n@end\n@picture ansi\n\tx\n@end\n", image),
            (std::vector<std::string>{"t.txt:2:3: a tab cannot stand in a picture line: write blanks (or \u25CB for byte 9)",
                                      "t.txt:5:1: a tab cannot stand in a picture line: write blanks (or \u25CB for byte 9)"}));
  EXPECT_EQ(Compile("@picture cells\n07:a\t07:b\n@end\n", image), std::vector<std::string>{});
}

// Past the first fifty faults the rest are counted, so that a clean list is
// not taken for the whole story.
TEST(ReviewSource, FaultsBeyondTheListAreCounted) {
  std::string source;
  for (int i = 0; i < 60; ++i) source += "a~\n";
  std::vector<uint8_t> image;
  std::vector<std::string> messages = Compile(source, image);
  ASSERT_EQ(messages.size(), 51u);
  EXPECT_EQ(messages[49].substr(0, 10), "t.txt:50:2");
  EXPECT_EQ(messages[50], "mkissue: t.txt: and 10 more faults, not listed");
}

struct Result {
  int Code;
  std::string Err;
};

class ReviewFiles : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("mkissue_review_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(Path(name), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  Result Run(const std::string& args) const {
    std::string cmd = std::string(MAG_BIN_DIR) + "/mkissue " + args + " >/dev/null 2>" + Path("err");
    int status = std::system(cmd.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read("err")};
  }

  fs::path dir_;
};

// An image cut short or run on, and a program without an issue, are named for what they are
// in one line, not read as a source full of faults.
TEST_F(ReviewFiles, ACutImageOrAProgramIsNotReadAsASource) {
  ASSERT_EQ(Run("build " + std::string(MAG_FIXTURE_DIR) + "/sample_issue.txt -o " + Path("a.img")).Code, 0);
  std::string image = Read("a.img");
  Write("cut.img", image.substr(0, 1000));
  Write("long.img", image + "x");
  fs::copy_file("/bin/true", Path("prog"));
  struct Case {
    std::string Args, Err;
  } cases[] = {
      {"dump " + Path("cut.img"), "mkissue: " + Path("cut.img") + ": not an image: 1,000 bytes, an image has 166,880\n"},
      {"stats " + Path("long.img"),
       "mkissue: " + Path("long.img") + ": not an image: 166,881 bytes, an image has 166,880\n"},
      {"build " + Path("cut.img") + " -o " + Path("out"),
       "mkissue: " + Path("cut.img") + ": an image, not a source (unpack makes a source of it)\n"},
      // A program other than the reader carries no issue to read.
      {"dump " + Path("prog"), "mkissue: " + Path("prog") + ": a program that carries no issue\n"},
      {"unpack " + Path("prog") + " -o " + Path("out"), "mkissue: " + Path("prog") + ": a program that carries no issue\n"},
      {"build " + Path("prog") + " -o " + Path("out"),
       "mkissue: " + Path("prog") + ": a program, not a source (unpack makes a source of its issue)\n"},
      // The program to carry the issue must be one.
      {"pack " + Path("a.img") + " -o " + Path("out") + " --reader " + Path("a.img"),
       "mkissue: the reader program: " + Path("a.img") + " is not a program\n"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.Args);
    EXPECT_EQ(r.Code, 1) << c.Args;
    EXPECT_EQ(r.Err, c.Err) << c.Args;
    EXPECT_FALSE(fs::exists(Path("out"))) << c.Args;
  }
}

// A slip of the keyboard that names the input as the output leaves the
// input as it was.
TEST_F(ReviewFiles, TheOutputMayNotReplaceTheInput) {
  const std::string source = "@# my only copy\nText\n";
  Write("a.txt", source);
  ASSERT_EQ(Run("build " + Path("a.txt") + " -o " + Path("a.img")).Code, 0);
  const std::string image = Read("a.img");
  fs::create_symlink(Path("a.txt"), Path("link.txt"));
  for (const std::string& args : {"build " + Path("a.txt") + " -o " + Path("a.txt"),
                                   "build " + Path("a.txt") + " -o " + Path("link.txt"),
                                   "pack " + Path("a.txt") + " -o " + Path("a.txt"),
                                   "unpack " + Path("a.img") + " -o " + Path("a.img")}) {
    Result r = Run(args);
    EXPECT_EQ(r.Code, 1) << args;
    EXPECT_NE(r.Err.find("would replace the input"), std::string::npos) << r.Err;
  }
  EXPECT_EQ(Read("a.txt"), source);
  EXPECT_EQ(Read("a.img"), image);
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
}

}  // namespace
}  // namespace mkissue
