// The arm64 reader under qemu-aarch64-static in a real terminal: its first
// screen, PgDn, a search and T's file are the x86-64 reader's, and so are a
// packed arm64 reader's screen and the arm64 mkissue's image.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tmux.h"

using testsupport::BinPath;
using testsupport::RunCapture;
using testsupport::ShellQuote;
using testsupport::TmuxSession;

namespace {

// Plays one fixed key script to the native reader and to the arm64 reader under qemu and compares
// their screens and files. It then packs an issue onto the arm64 reader, runs the result, and
// compares the images built by the two mkissue programs. The native programs are the reference, so
// apart from a few words no expected output is stored here. The fixture skips when the arm64 build
// or qemu is absent.
const std::string kArm64 = MAG_ARM64_BIN_DIR;

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as "", so
  // the tests check for content before they compare two files.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Arm64 : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access((kArm64 + "/reader").c_str(), X_OK) != 0)
      GTEST_SKIP() << "no arm64 build in " << kArm64 << " (bash scripts/build-arm64)";
    if (std::system("command -v qemu-aarch64-static >/dev/null") != 0)
      GTEST_SKIP() << "qemu-aarch64-static is missing (scripts/setup)";
    // mkdtemp writes the final name over the six X's, so the template has to be a writable array.
    char tmpl[] = "/tmp/arm64e2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // TearDown runs after a skip in SetUp too, and then dir_ is still empty and there is nothing
    // to remove.
    if (!dir_.empty()) std::system(("rm -rf " + ShellQuote(dir_)).c_str());
  }

  // What a user sees on the way: the screens after start, PgDn and a search,
  // then T's file.
  struct Run {
    std::vector<std::string> Screens;
    std::string File;
  };
  // Runs command with folder as its working directory, so the bare name issue.txt lands in a
  // different place for each reader. The checks are EXPECT because gtest's ASSERT macros need a
  // function returning void; after a miss the script plays on and the caller gets whatever was
  // collected.
  Run Use(const std::string& command, const std::string& folder) {
    Run run;
    EXPECT_EQ(std::system(("mkdir -p " + ShellQuote(folder)).c_str()), 0);
    TmuxSession t(command, 80, 25, {}, folder);
    auto screen = [&](const std::string& wait) {
      EXPECT_TRUE(t.WaitFor(wait, 10000)) << command << "\n" << t.Capture();
      t.Sync();
      run.Screens.push_back(t.Capture(true));
    };
    screen("Q to quit");  // the shipped issue's section menu
    t.SendKeys("Enter");
    t.SendKeys("NPage");
    screen(" L: ");
    t.Type("f");
    EXPECT_TRUE(t.WaitFor("Text to find:"));
    t.Type("scan code");
    t.SendKeys("Enter");
    EXPECT_TRUE(t.WaitFor("<G>lobal or <L>ocal search? G"));
    t.Type("g");
    screen(" L: ");
    t.Type("t");
    EXPECT_TRUE(t.WaitFor("<W>hole manuscript"));
    t.Type("w");
    EXPECT_TRUE(t.WaitFor("Filename to send to:"));
    t.Type("issue.txt");
    t.SendKeys("Enter");
    EXPECT_TRUE(t.WaitFor(" L: "));
    t.Sync();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(10000), 0) << t.Capture();
    // Read after the exit, when the reader can no longer be writing it.
    run.File = Slurp(folder + "/issue.txt");
    return run;
  }

  std::string dir_;
};

TEST_F(Arm64, TheReaderUnderQemuShowsAndWritesWhatTheNativeOneDoes) {
  Run native = Use(ShellQuote(BinPath("reader")), dir_ + "/x86-64");
  Run arm64 = Use("qemu-aarch64-static " + ShellQuote(kArm64 + "/reader"), dir_ + "/arm64");
  // Screen 0 is the section menu, 1 the text after PgDn, 2 the text after the search. ASSERT stops
  // here on a wrong count, as the lines below index the vector.
  ASSERT_EQ(native.Screens.size(), 3u);
  EXPECT_NE(native.Screens[1], native.Screens[2]) << "the search moved nothing";
  EXPECT_NE(native.Screens[2].find("Scan Code"), std::string::npos) << native.Screens[2];
  ASSERT_EQ(arm64.Screens.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(arm64.Screens[i], native.Screens[i]) << "screen " << i;
  // Two missing files would both read as "" and compare equal; the least size rules that out.
  EXPECT_GT(native.File.size(), 10000u);
  EXPECT_EQ(arm64.File, native.File);
}

TEST_F(Arm64, APackedArm64ReaderAndTheArm64Mkissue) {
  const std::string source = dir_ + "/small.txt";
  std::ofstream(source) << "@title Packed for arm64\n@margin 0\n@phrases off\nThe first line\n";
  const std::string mkissue = ShellQuote(BinPath("mkissue"));
  ASSERT_EQ(RunCapture(mkissue + " pack " + ShellQuote(source) + " -o " + ShellQuote(dir_ + "/packed") +
                       " --reader " + ShellQuote(kArm64 + "/reader") + " 2>&1"),
            "");
  // The native mkissue did the packing, yet the ELF header must name the machine of the program
  // given with --reader.
  EXPECT_NE(RunCapture("readelf -h " + ShellQuote(dir_ + "/packed")).find("AArch64"), std::string::npos);
  {
    TmuxSession t("qemu-aarch64-static " + ShellQuote(dir_ + "/packed"), 80, 25);
    ASSERT_TRUE(t.WaitFor("The first line", 10000)) << t.Capture();
    EXPECT_EQ(t.Lines()[0].rfind("Packed for arm64", 0), 0u) << t.Capture();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(10000), 0);
  }
  // The arm64 mkissue builds the shipped issue byte for byte as the native one.
  const std::string issue = ShellQuote(std::string(MAG_SOURCE_DIR) + "/issue/issue.txt");
  int code = -1;
  RunCapture(mkissue + " build " + issue + " -o " + ShellQuote(dir_ + "/native.img"), &code);
  ASSERT_EQ(code, 0);
  RunCapture("qemu-aarch64-static " + ShellQuote(kArm64 + "/mkissue") + " build " + issue + " -o " +
                 ShellQuote(dir_ + "/arm64.img"),
             &code);
  ASSERT_EQ(code, 0);
  const std::string image = Slurp(dir_ + "/native.img");
  EXPECT_FALSE(image.empty());
  // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not two binary
  // images.
  EXPECT_TRUE(image == Slurp(dir_ + "/arm64.img")) << "the images differ";
}

}  // namespace
