// The real reader in tmux: finding text, repeating with Enter, writing the
// issue to a file and printing it to a file destination.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "reader_steps.h"
#include "test_issue.h"
#include "tmux.h"

namespace {

using testsupport::TmuxSession;

// Runs the reader in tmux on a 60-line issue built afresh for each test, and checks finding,
// writing and printing by the rows shown and the bytes that reach the files. SetUp leaves a
// session at its status row; a test sends keys and waits for the row they lead to. Tests that need
// other settings replace that session. M is the eight blanks before an issue line, on the screen
// and in the files alike.
const std::string M(8, ' ');

class CommandsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/searche2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    viewertest::TestIssue t = viewertest::TestIssue::Numbered(60);
    t.Lines[29] = "The needle one";
    t.Lines[44] = "Another " "\x06" "needle" "\x05";
    std::vector<uint8_t> bytes(document::kImageSize);
    t.WriteTo(bytes.data());
    // The stream is a temporary, closed at the end of this statement, so the issue is on disk
    // before the reader starts.
    std::ofstream(dir + "/issue.img", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    session = std::make_unique<TmuxSession>(
        testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
        std::vector<std::string>{"READER_ISSUE=" + dir + "/issue.img",
                                 "READER_PRINTER=" + dir + "/printed.prn"},
        dir);
    ASSERT_TRUE(session->WaitFor(" L: "));
  }
  void TearDown() override {
    session.reset();
    std::system(("rm -rf " + testsupport::ShellQuote(dir)).c_str());
  }
  std::string Get(const std::string& name) {
    std::ifstream in(dir + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Waits until the file has stopped growing and holds at least size bytes.
  std::string WaitFile(const std::string& name, size_t size) {
    std::string text;
    // At most 150 reads, 20 ms apart, about 3 seconds. The first read that reaches size ends the
    // wait; if none does, the last text is returned and the caller's comparison fails.
    for (int i = 0; i < 150; ++i) {
      text = Get(name);
      if (text.size() >= size) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return text;
  }

  std::string dir;
  std::unique_ptr<TmuxSession> session;
};

TEST_F(CommandsE2E, FindThenRepeatWithEnter) {
  TmuxSession& t = *session;
  t.Type("f");
  ASSERT_TRUE(t.WaitRow(25, "Text to find:"));
  t.Type("NEEDLE");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitRow(25, "<G>lobal or <L>ocal search? G"));
  t.Type("g");
  // Line 30 on row 12, the window from line 20.
  ASSERT_TRUE(t.WaitRow(12, M + "The needle one"));
  EXPECT_NE(t.Row(2).find("L020"), std::string::npos);
  ASSERT_TRUE(t.WaitRow(25, " L:   42"));

  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitRow(12, M + "Another needle"));
  t.SendKeys("Enter");
  EXPECT_TRUE(t.WaitRow(25, "- Repeat (global) search unsuccessful -"));
  EXPECT_TRUE(t.WaitRow(25, " L: ", 4000));
  EXPECT_NE(t.Row(12).find("Another needle"), std::string::npos);

  // Another key ends the repeating; R repeats explicitly.
  t.SendKeys("Down");
  t.SendKeys("Enter");
  t.Type("r");
  EXPECT_TRUE(t.WaitRow(25, "- Repeat (global) search unsuccessful -"));
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(CommandsE2E, LocalSearchWithoutSectionsAndNotFound) {
  TmuxSession& t = *session;
  t.Type("f");
  ASSERT_TRUE(t.WaitRow(25, "Text to find:"));
  t.Type("absent");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitRow(25, "search? G"));
  t.Type("l");
  EXPECT_TRUE(t.WaitRow(25, "- Local search unsuccessful -"));
  EXPECT_TRUE(t.WaitRow(25, " L: ", 4000));
  EXPECT_NE(t.Row(2).find("L001"), std::string::npos);
}

TEST_F(CommandsE2E, WholeIssueToAFile) {
  TmuxSession& t = *session;
  ASSERT_TRUE(testsupport::WriteWhole(t, "Out.txt"));
  std::string expected = "\r\n\r\n";
  for (int n = 1; n <= 60; ++n) {
    std::string line = viewertest::LineLabel(n);
    if (n == 30) line = "The needle one";
    if (n == 45) line = "Another <needle>";
    expected += M + line + "\r\n";
  }
  EXPECT_EQ(WaitFile("Out.txt", expected.size()), expected);
  ASSERT_TRUE(t.WaitRow(25, " L: "));

  // Again: the name is offered, the file exists, N keeps it.
  t.Type("t");
  ASSERT_TRUE(t.WaitRow(25, "<W>hole manuscript"));
  t.Type("c");
  ASSERT_TRUE(t.WaitRow(25, "Filename to send to: Out.txt"));
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitRow(25, "File already exists, Overwrite? (Y/N) Y"));
  t.Type("n");
  ASSERT_TRUE(t.WaitRow(25, " L: "));
  // Read at once, without WaitFile: the full file was there before the question, and N must leave
  // it unchanged.
  EXPECT_EQ(Get("Out.txt"), expected);
}

// READER_SECURE=1: T writes a plain name of the current folder, and refuses
// a name that climbs out of it, starts elsewhere or is a link leading out.
TEST_F(CommandsE2E, SecureModeWritesOnlyIntoTheCurrentFolder) {
  // The reader's folder lies one level below dir, so a write that got out would show as x, abs or
  // linked in dir. The link's target does not exist, so a write through it would create it.
  ASSERT_EQ(mkdir((dir + "/here").c_str(), 0777), 0);
  ASSERT_EQ(symlink((dir + "/linked").c_str(), (dir + "/here/link").c_str()), 0);
  session = std::make_unique<TmuxSession>(
      testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
      std::vector<std::string>{"READER_ISSUE=" + dir + "/issue.img", "READER_SECURE=1"}, dir + "/here");
  TmuxSession& t = *session;
  ASSERT_TRUE(t.WaitFor(" L: "));
  for (const std::string& name : {std::string("../x"), dir + "/abs", std::string("link")}) {
    // The first character typed replaces the name offered.
    ASSERT_TRUE(testsupport::WriteWhole(t, name));
    EXPECT_TRUE(t.WaitRow(25, "  Cannot create " + name + ": only a file of the current folder")) << t.Row(25);
    t.SendKeys("Escape");
    ASSERT_TRUE(t.WaitRow(25, " L: "));
  }
  EXPECT_FALSE(std::ifstream(dir + "/x").good());
  EXPECT_FALSE(std::ifstream(dir + "/abs").good());
  EXPECT_FALSE(std::ifstream(dir + "/linked").good());
  ASSERT_TRUE(testsupport::WriteWhole(t, "Out.txt"));
  EXPECT_NE(WaitFile("here/Out.txt", 100).find("The needle one"), std::string::npos);
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(CommandsE2E, PrintToAFileDestination) {
  TmuxSession& t = *session;
  ASSERT_TRUE(testsupport::StartPrintWhole(t));
  std::string top = std::string(72, ' ') + "1.\r\n\r\n\r\n\r\n\r\n\r\n";
  // ESC C 0x42 sets a page length of 66 lines. The page number in column 73 and five empty lines
  // take six of them, and 54 issue lines follow.
  std::string expected = "\x1B\x43\x42" + top;
  for (int n = 1; n <= 54; ++n) {
    std::string line = viewertest::LineLabel(n);
    if (n == 30) line = "The needle one";
    // The literals are split because E and F are hex digits and would be read as part of the \x1B
    // escape.
    if (n == 45) line = "Another \x1B" "Eneedle\x1B" "F";
    expected += M + line + "\r\n";
  }
  expected += "\x0C" + std::string(72, ' ') + "2.\r\n\r\n\r\n\r\n\r\n\r\n";
  for (int n = 55; n <= 60; ++n) expected += M + viewertest::LineLabel(n) + "\r\n";
  // The last page is filled up with empty lines: 6 at the top, 6 of text and 54 empty make 66.
  for (int i = 0; i < 54; ++i) expected += "\r\n";
  EXPECT_EQ(WaitFile("printed.prn", expected.size()), expected);
  ASSERT_TRUE(t.WaitRow(25, " L: "));
}

TEST_F(CommandsE2E, PrintToACommand) {
  session.reset();
  session = std::make_unique<TmuxSession>(
      testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
      std::vector<std::string>{"READER_ISSUE=" + dir + "/issue.img",
                               "READER_PRINTER=|dd of=" + dir + "/job.prn status=none"},
      dir);
  TmuxSession& t = *session;
  ASSERT_TRUE(t.WaitFor(" L: "));
  t.Type("p");
  ASSERT_TRUE(t.WaitRow(25, "<E>pson"));
  t.Type("hc");  // HP, the screen: lines 1-23
  ASSERT_TRUE(t.WaitRow(25, "Printing page length: 66"));
  t.SendKeys("Enter");
  t.SendKeys("Enter");
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitRow(25, " L: "));
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
  // The command had its input closed when the reader ended.
  std::string job = WaitFile("job.prn", 10);
  EXPECT_EQ(job.substr(0, 6), "\x1B&l66P");
  EXPECT_NE(job.find(M + "L023\r\n"), std::string::npos);
  EXPECT_EQ(job.find("L024"), std::string::npos);
  // The job went to the command's input, so no lpt1.prn is made beside it.
  EXPECT_FALSE(std::ifstream(dir + "/lpt1.prn").good());
}

}  // namespace
