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

#include "document/image.h"
#include "tmux.h"

namespace {

struct Outcome {
  int Code;
  std::string Stderr;
};

// Runs the command with standard output thrown away and standard error kept.
Outcome RunProgram(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1 >/dev/null </dev/null").c_str(), "r");
  if (!p) return {-1, ""};
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

std::vector<char> Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
  document::PackTrailer trailer{};
  std::memcpy(trailer.Magic, document::kPackMagic, sizeof trailer.Magic);
  trailer.ImageSize = uint32_t(document::kImageSize);
  const char* t = reinterpret_cast<const char*>(&trailer);
  program.insert(program.end(), t, t + sizeof trailer);
  std::string path = testing::TempDir() + "packed-reader";
  Write(path, program);
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
  Outcome r = RunProgram("env -u READER_ISSUE " + ShellQuote(path));
  EXPECT_EQ(r.Code, 1);
  EXPECT_EQ(r.Stderr, "reader: " + path + ": its line count 0 is outside 1 to 16800\n");
}

}  // namespace
