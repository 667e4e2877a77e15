// The T key: the file's bytes, the questions and every failure.
#include <sys/stat.h>

#include "outfixture.h"
#include "inchild.h"

namespace {

using namespace harness;
using namespace outfixture;

fixture::Doc Mixed() {
  fixture::Doc d;
  d.Lines = {
      "Title line",
      "-C-screen only",
      "\x06" "Bold\x05 word",
      "a\x0C" "b",
      "page~mark",
      "\xDA\xC4\xC4\xBF box \xC2",
      std::string("\0-\x01" "C\x01-\x01", 7),  // a picture line showing "-C-"
      "[X:demo.exe]Run demo",
      "it\x10" "al\x11" "ic \x03" "u\x04",
      "tab\there",
  };
  return d;
}

class FileTest : public OutputTest {};

TEST_F(FileTest, WholeIssueByteForByte) {
  Start(Mixed());
  FaultyFiles files;
  platform::SetDosFiles(&files);
  Keys("W" "out.txt\r");
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_EQ(Get("out.txt"),
            "\r\n\r\n" +
            M + "Title line\r\n" +
            M + "<Bold> word\r\n" +
            M + "a b\r\n" +
            M + "pagemark\r\n" +
            M + "\xDA\xC4\xC4\xBF box \xC2\r\n" +
            M + "-C-\r\n" +
            M + "[X:demo.exe]Run demo\r\n" +
            M + "it<al>ic <u>\r\n" +
            M + "tab        here\r\n");
  EXPECT_FALSE(Exists("OUT.TXT"));
  EXPECT_EQ(files.BottomAtFirstWrite.substr(0, 31), " . . . sending text to OUT.TXT ");
  EXPECT_EQ(output::Output->OutputFileName.View(), "out.txt");
  EXPECT_TRUE(StatusLineShown());
  EXPECT_FALSE(document::Decoder->PictureLine);
}

TEST_F(FileTest, RangesAndLeftOutLines) {
  fixture::Doc d = fixture::Numbered(100, {1, 40});
  for (int n = 40; n <= 45; ++n) d.Lines[size_t(n - 1)] = "-C-hidden " + std::to_string(n);
  d.Sections = {1, 40, 46};
  Start(d);
  viewer::Viewer->TopLine = 41;
  Keys("\r" "a.txt\r");  // Enter: the section, 40-45, all left out
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_EQ(Get("a.txt"), "\r\n\r\n");

  viewer::Viewer->TopLine = 70;
  Keys("c" "b.txt\r");
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_EQ(Get("b.txt"), "\r\n\r\n" + Numbered(70, 92));
  viewer::Viewer->TopLine = 90;
  Keys("C" "c.txt\r");
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_EQ(Get("c.txt"), "\r\n\r\n" + Numbered(90, 100));

  // Without sections, S means the whole manuscript; more than one block.
  Start(fixture::Numbered(100));
  viewer::Viewer->TopLine = 50;
  Keys("S" "d.txt\r");
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_EQ(Get("d.txt"), "\r\n\r\n" + Numbered(1, 100));
}

TEST_F(FileTest, TheRangeQuestion) {
  Start(fixture::Numbered(10));
  Keys("x");
  EXPECT_FALSE(Drive(output::SendToFile));
  const std::string q = " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ";
  EXPECT_EQ(RowText(25), q + std::string(80 - q.size(), ' '));
  EXPECT_EQ(Cursor(), std::make_pair(int(q.size()) - 1, 25));
  EXPECT_EQ(AttrAt(80, 25), console::Scheme->PromptAttr);

  Keys("\x1B");
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_EQ(console::Keyboard->PromptEndKey, 27);
  Keys("W" "\x1B");  // Esc at the name
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(FileTest, Overwrite) {
  Start(fixture::Numbered(3));
  Put("old.txt", "old");
  Keys("W" "old.txt\r");
  EXPECT_FALSE(Drive(output::SendToFile));
  const std::string q = " File already exists, Overwrite? (Y/N) Y ";
  EXPECT_EQ(RowText(25, 1, int(q.size())), q);
  EXPECT_EQ(Cursor(), std::make_pair(int(q.size()) - 1, 25));

  for (const char* keep : {"N", "\x1B", "n"}) {
    Keys(std::string("W" "old.txt\r") + keep);
    EXPECT_TRUE(Drive(output::SendToFile));
    EXPECT_EQ(Get("old.txt"), "old") << keep;
  }
  Keys("W\r\r");  // the name offered again, Enter at the question
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_EQ(Get("old.txt"), "\r\n\r\n" + Numbered(1, 3));
}

TEST_F(FileTest, EscWhileWritingLeavesNoFile) {
  Start(fixture::Numbered(50));
  Put("old.txt", "old");
  Keys("W" "old.txt\r" "Y");
  BusyKey(27, 1);
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_FALSE(Exists("old.txt"));
  EXPECT_TRUE(StatusLineShown());
}

TEST_F(FileTest, Failures) {
  Put("ro.txt", "keep");
  chmod((dir + "/ro.txt").c_str(), 0444);
  struct Case {
    std::string keys;
    std::string message;
  } cases[] = {
      {"nodir/x.txt\r", "Cannot create nodir/x.txt"},
      {"ro.txt\rY", "Cannot create ro.txt"},
      {"\r", "Cannot create "},
      {"/dev/full\rY", "File write error"},  // shows only at the last block
  };
  for (const Case& c : cases) {
    Start(fixture::Numbered(5));
    Keys("W" + c.keys + "x\x1B");  // x does not end the message
    EXPECT_TRUE(Drive(output::SendToFile)) << c.message;
    EXPECT_TRUE(Shown("  " + c.message + ".  Press Esc.  ", 1)) << c.message;
    EXPECT_TRUE(StatusLineShown());
  }
  EXPECT_EQ(Get("ro.txt"), "keep");
  EXPECT_FALSE(Exists("nodir"));
}

TEST_F(FileTest, WriteErrorMidwayKeepsWhatWasWritten) {
  Start(fixture::Numbered(200));
  FaultyFiles files;
  files.FailWrite = 2;
  platform::SetDosFiles(&files);
  Keys("W" "part.txt\r\x1B");
  EXPECT_TRUE(Drive(output::SendToFile));
  EXPECT_TRUE(Shown("  File write error.  Press Esc.  ", 1));
  EXPECT_EQ(files.Writes, 2);  // nothing after the failure
  EXPECT_EQ(Get("part.txt"), ("\r\n\r\n" + Numbered(1, 200)).substr(0, 1024));
}

}  // namespace

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace {

using namespace harness;
using namespace outfixture;

using testsupport::InChild;

// A named pipe typed as the file: written to when something reads it,
// "Cannot create" when nothing does; never waited on, never replaced.
TEST_F(OutputTest, NamedPipeAsTheFile) {
  for (bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "with a reader" : "without a reader");
    const std::string fifo = dir + "/out.fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int code = InChild(10, [&]() -> int {
      int reader = withReader ? open(fifo.c_str(), O_RDONLY | O_NONBLOCK) : -1;
      Start(fixture::Numbered(3));
      Keys("W" "out.fifo\r" "Y" "\x1B");
      if (!Drive(output::SendToFile)) return 1;
      bool refused = Shown("  Cannot create out.fifo.  Press Esc.  ", 1);
      if (!withReader) return refused ? 0 : 2;
      char got[256];
      ssize_t n = read(reader, got, sizeof got);
      std::string expected = "\r\n\r\n" + Numbered(1, 3);
      return !refused && n == ssize_t(expected.size()) && std::string(got, size_t(n)) == expected ? 0 : 3;
    });
    EXPECT_EQ(code, 0);
    struct stat st;
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

}  // namespace

namespace {

using namespace harness;
using namespace outfixture;

// Esc while writing deletes the file that was written; a pipe (or device)
// given as the name is not a file to delete.
TEST_F(OutputTest, EscWhileWritingToAPipeLeavesThePipe) {
  const std::string fifo = dir + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
  // Held open by the test, so that opening it does not wait for a writer.
  int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(held, 0);
  Start(fixture::Numbered(20));
  Keys("W" "pipe\r" "Y");
  BusyKey(27, 1);
  EXPECT_TRUE(Drive(output::SendToFile));
  struct stat st;
  EXPECT_EQ(lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_TRUE(StatusLineShown());
  close(held);
}

}  // namespace
