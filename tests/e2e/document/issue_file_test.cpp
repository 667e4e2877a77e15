// A bad issue file stops the reader before it touches the screen: one line
// on standard error and exit code 1, so no terminal is needed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <cstdlib>

#include "document/image.h"
#include "tmux.h"

namespace {

// Runs the real reader on issue files it must refuse and compares the exit code and the exact text
// on standard error, then packs sources into programs and reads their screens. The refusal tests
// write their input to the test temp folder and pass it in READER_ISSUE, or append it to a copy of
// the reader. The packing test goes from source through mkissue to a tmux session, and uses the
// first packed program as the base for the second.
struct Outcome {
  int Code;
  std::string Stderr;
};

// Runs the command with standard output thrown away and standard error kept.
Outcome RunProgram(const std::string& command) {
  Outcome r;
  // The redirections work from left to right: standard error takes over the captured output first,
  // then standard output is thrown away. Swapped, both would be lost.
  r.Stderr = testsupport::RunCapture(command + " 2>&1 >/dev/null </dev/null", &r.Code);
  return r;
}

// A file that cannot be opened gives an empty vector, so callers check the size before they index
// or cut the bytes.
std::vector<char> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, so the file is complete before a program is started on it.
void Write(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

using testsupport::BinPath;
using testsupport::ShellQuote;

TEST(IssueFile, TruncatedFileIsRefused) {
  std::vector<char> image = Read(MAG_MAX_IMAGE);
  ASSERT_EQ(image.size(), document::kImageSize);
  std::string path = testing::TempDir() + "truncated.img";
  Write(path, std::vector<char>(image.begin(), image.begin() + 50000));
  Outcome r = RunProgram("READER_ISSUE=" + ShellQuote(path) + " " + BinPath("reader"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Stderr, "reader: " + path + ": it is 50000 bytes long, not the 166880 of an issue image\n");
}

// This text is also far too short for an image, yet the message on source files is expected, not
// the one on length.
TEST(IssueFile, ASourceFileIsNamedAsOneWithTheCommandsThatShowIt) {
  std::string path = testing::TempDir() + "issue.txt";
  std::string source = "@title My issue\nSome text.\n";
  Write(path, std::vector<char>(source.begin(), source.end()));
  Outcome r = RunProgram("READER_ISSUE=" + ShellQuote(path) + " " + BinPath("reader"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Stderr, "reader: " + path +
                          ": a source file, not an issue image: build it with `mkissue build SOURCE -o IMAGE`, "
                          "or see it with `mkissue view SOURCE`\n");
}

TEST(IssueFile, DamagedLineIsNamed) {
  std::vector<char> image = Read(MAG_MAX_IMAGE);
  ASSERT_EQ(image.size(), document::kImageSize);
  // Line 12's index entry sent past the end of its chunk.
  image[2470 + 2 * 12] = char(0xF0);
  image[2470 + 2 * 12 + 1] = char(0xFF);
  std::string path = testing::TempDir() + "issue.img";
  Write(path, image);
  Outcome r = RunProgram("READER_ISSUE=" + ShellQuote(path) + " " + BinPath("reader"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Stderr, "reader: " + path + ": line 12 starts outside chunk 1\n");

  // The end of this message is the system's own text for a file that does not exist.
  Outcome missing = RunProgram("READER_ISSUE=/nonexistent/x.img " + BinPath("reader"));
  EXPECT_EQ(missing.Code, 1);
  EXPECT_EQ(missing.Stderr, "reader: /nonexistent/x.img: cannot open it (No such file or directory)\n");
}

TEST(IssueFile, PackedProgramWithBadImageIsRefused) {
  std::vector<char> program = Read(BinPath("reader"));
  ASSERT_FALSE(program.empty());
  std::vector<char> image = Read(MAG_MAX_IMAGE);
  ASSERT_EQ(image.size(), document::kImageSize);
  image[2470] = 0;  // no lines
  image[2471] = 0;
  program.insert(program.end(), image.begin(), image.end());
  // The layout is program, image, trailer. Magic and size are filled in properly, so that the
  // refusal comes from the line count and not from an unrecognised trailer.
  document::PackTrailer trailer{};
  std::memcpy(trailer.Magic, document::kPackMagic, sizeof trailer.Magic);
  trailer.ImageSize = uint32_t(document::kImageSize);
  const char* t = reinterpret_cast<const char*>(&trailer);
  program.insert(program.end(), t, t + sizeof trailer);
  std::string path = testing::TempDir() + "packed-reader";
  Write(path, program);
  // The copy was written as an ordinary file and needs its execute bits before the shell can start
  // it.
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  // Drops a READER_ISSUE inherited from the tester's environment, so the appended image is the one
  // under test.
  Outcome r = RunProgram("env -u READER_ISSUE " + ShellQuote(path));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Stderr, "reader: " + path + ": its line count 0 is outside 1 to 16800\n");
}

}  // namespace

// A publisher's way to a program: a source packed onto the reader, run in a
// terminal, and packed again with another issue.
namespace {

using testsupport::BinPath;
using testsupport::ShellQuote;
using testsupport::TmuxSession;

// Each test works in a fresh folder that holds the source and the packed programs and is removed
// afterwards.
class PackedProgram : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be an array and not a pointer to a
    // literal.
    char tmpl[] = "/tmp/packedreviewXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + ShellQuote(dir_)).c_str()); }

  // Packs source onto the program named base; the mkissue messages, empty
  // when all went well.
  std::string Pack(const std::string& source, const std::string& base, const std::string& out) {
    // The temporary stream is closed at the end of this statement, before mkissue reads the file.
    // Each call overwrites the previous source.
    std::ofstream(dir_ + "/issue.txt", std::ios::binary) << source;
    // Both output streams are returned, so a test that expects an empty string fails on a warning
    // too.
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
    // The block ends this session before the next packing starts.
    TmuxSession t(ShellQuote(first), 80, 25);
    ASSERT_TRUE(t.WaitFor("PUBLISHER'S CHOICE")) << t.Capture();
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitFor(words)) << t.Capture();
    auto lines = t.Lines();
    // Guards the indexing below.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 13), "Packed Review");
    // The two leading spaces come from @margin 2.
    EXPECT_EQ(lines[1], "  " + words);
    EXPECT_EQ(lines[2], "  Bold and ═══ box");
    // A picture line gets no margin, so its cell stands in column 1.
    EXPECT_EQ(lines[3], "*");
    t.SendKeys("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }

  // Packing onto a packed program replaces its issue: same size, new text.
  ASSERT_EQ(Pack("@title Second Issue\nOnly line\n", first, second), "");
  // The second source is much shorter, but an image has a fixed size. Equal sizes show that the
  // old image was replaced and not kept below the new one.
  EXPECT_EQ(Size(second), Size(first));
  TmuxSession t(ShellQuote(second), 80, 25);
  ASSERT_TRUE(t.WaitFor("Only line")) << t.Capture();
  EXPECT_EQ(t.Lines()[0].substr(0, 12), "Second Issue");
  EXPECT_EQ(t.Capture().find("Packed Review"), std::string::npos);
  t.SendKeys("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
