// The tool as a publisher runs it: files in, files out, exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "document/image.h"
#include "cli.h"
#include "tool_fixture.h"

namespace {

namespace fs = std::filesystem;

using mkissuetest::Result;

class Cli : public mkissuetest::ToolTest {
 protected:
  Result Run(const std::string& args) const { return RunTool(args, false); }
  static std::string Read(const std::string& path) { return ReadFile(path); }
};

TEST_F(Cli, BuildWritesAnImageAndListsIt) {
  Result r = Run("build " + fixture_ + " -o " + Path("a.img"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  // The size is fixed and does not depend on how much text the issue holds: 166,880 bytes, by the
  // messages tested below.
  EXPECT_EQ(fs::file_size(Path("a.img")), document::kImageSize);
  r = Run("dump " + Path("a.img"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("plain screen-only    -C-This line is shown"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("plain marker         [X -P -S:linedemo 10]"), std::string::npos);
  EXPECT_NE(r.Out.find("literal              ╔══════════╦"), std::string::npos);
  // {b} and {/b} are stored as bytes 6 and 5, and the listing spells such control bytes out in
  // braces instead of printing them.
  EXPECT_NE(r.Out.find("{x06}The first article{x05}"), std::string::npos);
  EXPECT_NE(r.Out.find("A tab follows:        here"), std::string::npos);
  r = Run("stats " + Path("a.img"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(r.Out.find("sections       4"), std::string::npos) << r.Out;
  EXPECT_NE(r.Out.find("chunk 1"), std::string::npos);
}

// The images are compared, not the sources, so unpack may spell the text in its own way as long as
// building it gives back the same bytes.
TEST_F(Cli, UnpackAndBuildAgainGivesTheSameImage) {
  ASSERT_EQ(Run("build " + fixture_ + " -o " + Path("a.img")).Code, 0);
  ASSERT_EQ(Run("unpack " + Path("a.img") + " -o " + Path("b.txt")).Code, 0);
  Result r = Run("build " + Path("b.txt") + " -o " + Path("b.img"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(Read(Path("a.img")), Read(Path("b.img")));
}

TEST_F(Cli, BadSourceFailsAndLeavesTheOldImage) {
  Write("bad.txt", "fine\nnot ~ fine\n");
  Write("out.img", "old");
  Result r = Run("build " + Path("bad.txt") + " -o " + Path("out.img"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, Path("bad.txt") + ":2:5: a \"~\" cannot stand in a text line: byte 126 is the page mark "
                                     "(write {~} for one)\n"
                   "mkissue: 1 error; nothing written\n");
  EXPECT_EQ(Read(Path("out.img")), "old");
  // The search is for the output's name with a further dot, so a leftover such as out.img.x would
  // be found while out.img itself does not match.
  for (const auto& e : fs::directory_iterator(dir_))  // no temporary left behind
    EXPECT_EQ(e.path().filename().string().find("out.img."), std::string::npos);
  r = Run("build " + Path("missing.txt") + " -o " + Path("x.img"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err.substr(0, 9), "mkissue: ");
  Write("short.img", std::string(1000, '\x02'));
  r = Run("unpack " + Path("short.img") + " -o " + Path("s.txt"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Err, "mkissue: " + Path("short.img") + ": not an image: 1,000 bytes, an image has 166,880\n");
  // This file has the right size, so it gets past the size check and is stopped by what it holds:
  // after the first byte there are only zeros, which are read as a line count of 0.
  Write("zero.img", std::string(1, '\x02') + std::string(document::kImageSize - 1, '\0'));
  r = Run("dump " + Path("zero.img"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("line count 0"), std::string::npos) << r.Err;
  // The same faulty image given as a source is refused for being an image, so its content need not
  // be valid for it to be recognised.
  r = Run("build " + Path("zero.img") + " -o " + Path("x.img"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("an image, not a source"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(Path("x.img")));
}

// Code 2 is for a command line that cannot be understood, 1 for work that failed. This test writes
// none of the files it names, and a missing source gives 1, so getting 2 shows that the arguments
// are judged before a missing file is reported.
TEST_F(Cli, UsageErrorsExitWith2) {
  for (const char* args : {"", "build", "build a.txt", "frobnicate x", "build a -o b -o c", "dump a -o b",
                           "build a.txt -o", "stats a b", "unpack a --reader r -o x"}) {
    Result r = Run(args);
    EXPECT_EQ(r.Code, 2) << args;
    EXPECT_NE(r.Err.find("usage: mkissue build"), std::string::npos) << args;
  }
  // Help that was asked for is a success and goes to the normal output, whereas the usage text
  // after a mistake goes to the error output.
  Result help = Run("--help");
  EXPECT_EQ(help.Code, 0);
  EXPECT_NE(help.Out.find("@picture cells"), std::string::npos);
}

TEST_F(Cli, PackWritesTheIssueIntoTheReadersSectionAndStripKeepsIt) {
  const std::string reader = std::string(MAG_BIN_DIR) + "/reader";
  ASSERT_EQ(Run("build " + fixture_ + " -o " + Path("a.img")).Code, 0);
  Result r = Run("pack " + fixture_ + " -o " + Path("prog") + " --reader " + reader);
  ASSERT_EQ(r.Code, 0) << r.Err;
  struct stat st;
  ASSERT_EQ(stat(Path("prog").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  // Without symbols and debugging information the copy is smaller than the reader.
  EXPECT_LT(fs::file_size(Path("prog")), fs::file_size(reader));
  // The issue goes into room that the reader's section already has, so without stripping the
  // program keeps the reader's exact size. A larger file would mean that something was appended.
  ASSERT_EQ(Run("pack " + fixture_ + " -o " + Path("full") + " --no-strip --reader " + reader).Code, 0);
  EXPECT_EQ(fs::file_size(Path("full")), fs::file_size(reader));

  // Every command reads a program's issue as it reads the image.
  ASSERT_EQ(std::system(("strip " + Path("full") + " -o " + Path("stripped")).c_str()), 0);
  for (const char* cmd : {"dump", "stats"}) {
    std::string expect = Run(std::string(cmd) + " " + Path("a.img")).Out;
    // Two failed runs could both print nothing and compare equal, so the image's own listing must
    // first be shown to hold something.
    ASSERT_FALSE(expect.empty());
    for (const char* prog : {"prog", "full", "stripped"}) EXPECT_EQ(Run(std::string(cmd) + " " + Path(prog)).Out, expect) << cmd << " " << prog;
  }
  for (const char* cmd : {"unpack", "text"}) {
    ASSERT_EQ(Run(std::string(cmd) + " " + Path("a.img") + " -o " + Path("from-image")).Code, 0);
    ASSERT_EQ(Run(std::string(cmd) + " " + Path("stripped") + " -o " + Path("from-program")).Code, 0);
    EXPECT_EQ(Read(Path("from-program")), Read(Path("from-image"))) << cmd;
  }

  // Packing a packed program again replaces its issue.
  Write("other.txt", "@title Other\nanother issue\n");
  // The reader given here is a program that already carries the fixture's issue and has been
  // through strip; pack must still find the section in it.
  ASSERT_EQ(Run("pack " + Path("other.txt") + " -o " + Path("prog2") + " --reader " + Path("stripped")).Code, 0);
  EXPECT_NE(Run("dump " + Path("prog2")).Out.find("title      \"Other\""), std::string::npos);
  // A program without the reader's issue section cannot carry one.
  fs::copy_file("/bin/true", Path("base"));
  r = Run("pack " + Path("a.img") + " -o " + Path("prog3") + " --reader " + Path("base"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("no .magissue section"), std::string::npos) << r.Err;
  EXPECT_FALSE(fs::exists(Path("prog3")));
  r = Run("pack " + Path("a.img") + " -o " + Path("prog3") + " --reader " + Path("missing"));
  EXPECT_EQ(r.Err, "mkissue: the reader program: " + Path("missing") +
                       ": No such file or directory (give its place with --reader PATH)\n");
}

}  // namespace

// Files a publisher gets wrong, and what the tool makes of them.
namespace mkissue {
namespace {

namespace fs = std::filesystem;

using mkissuetest::Result;

class ReviewFiles : public mkissuetest::ToolTest {
 protected:
  // Read takes a bare name and adds the folder itself, unlike the helper of the same name in Cli,
  // which wants the full path.
  std::string Read(const std::string& name) const { return ReadFile(Path(name)); }
  Result Run(const std::string& args) const { return RunTool(args, false); }
};

// An image cut short or run on, and a program without an issue, are named for what they are
// in one line, not read as a source full of faults.
TEST_F(ReviewFiles, ACutImageOrAProgramIsNotReadAsASource) {
  ASSERT_EQ(Run("build " + std::string(MAG_FIXTURE_DIR) + "/sample_issue.txt -o " + Path("a.img")).Code, 0);
  std::string image = Read("a.img");
  Write("cut.img", image.substr(0, 1000));
  // The long file is over by a single byte, 166,881 against 166,880, so the size must match
  // exactly and not merely be large enough.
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
  // The whole error text is compared, so a second line of complaint would fail the case. The
  // output name is shared, so a file left behind by one case would show up in the later ones as
  // well.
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
  // Writing to the link would reach a.txt under another name, which comparing the two path strings
  // would not reveal.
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
  // Replacing the link with a new regular file would leave a.txt whole but still destroy the link,
  // so its kind is checked too.
  EXPECT_TRUE(fs::is_symlink(Path("link.txt")));
}

}  // namespace
}  // namespace mkissue
