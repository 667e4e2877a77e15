// mkissue's commands that end in the reader, run in a real terminal: the
// text the T key writes, a preview that follows the source, and a packed
// folder copied elsewhere; a view ended by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tmux.h"

namespace {

using testsupport::BinPath;
using testsupport::ShellQuote;
using testsupport::TmuxSession;

// Fixture that gives a test its own folder under /tmp. Mkissue() runs with that folder as its
// current directory and the sessions here are handed it too, so plain names such as issue.txt mean
// the same file to the test, the publisher and the reader.
class PublisherTerminal : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mkissuee2eXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { std::system(("rm -rf " + ShellQuote(dir_)).c_str()); }

  // A file that cannot be opened reads as an empty string, so a caller has to check the size or
  // the content itself.
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  void Write(const std::string& name, const std::string& text) const {
    // As an editor saves: a new file renamed over the old one.
    std::ofstream(dir_ + "/" + name + ".new", std::ios::binary) << text;
    // The stream above is a temporary that is flushed and closed at the end of its statement, so
    // the rename moves a complete file. As rename replaces the target in one step, a watching
    // mkissue never reads a half-written source.
    std::rename((dir_ + "/" + name + ".new").c_str(), (dir_ + "/" + name).c_str());
  }
  // Returns the raw status of std::system, not the exit code: an exit with 1 comes back as 256 on
  // Linux, so compare it with 0. The arguments reach the shell as they are, so callers quote their
  // paths.
  int Mkissue(const std::string& args) const {
    return std::system(("cd " + ShellQuote(dir_) + " && " + ShellQuote(BinPath("mkissue")) + " " + args +
                        " 2>/dev/null").c_str());
  }

  std::string dir_;
};

// Sends one source down two ways, straight to text and through a built image and the reader's own
// export, then compares the results line by line.
TEST_F(PublisherTerminal, TextIsWhatTheTKeyWritesInUtf8) {
  const std::string source = std::string(MAG_SOURCE_DIR) + "/issue/issue.txt";
  ASSERT_EQ(Mkissue("text " + ShellQuote(source) + " -o issue.utf8"), 0);
  ASSERT_EQ(Mkissue("build " + ShellQuote(source) + " -o issue.img"), 0);
  {
    TmuxSession t(ShellQuote(BinPath("reader")), 80, 25, {"READER_ISSUE=" + dir_ + "/issue.img"}, dir_);
    ASSERT_TRUE(t.WaitFor("Select with arrow keys")) << t.Capture();
    t.SendKeys("Escape");
    ASSERT_TRUE(t.WaitFor(" L: ")) << t.Capture();
    t.Type("t");
    ASSERT_TRUE(t.WaitFor("<W>hole manuscript"));
    t.Type("w");
    ASSERT_TRUE(t.WaitFor("Filename to send to:"));
    t.Type("fromreader.txt");
    t.SendKeys("Enter");
    // The status row comes back once the file is written and closed.
    ASSERT_TRUE(t.WaitFor(" L: ", 15000)) << t.Capture();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
  // The reader's file in code page 437 with CR LF, as UTF-8 with LF.
  std::string written = Read(dir_ + "/fromreader.txt"), converted;
  // Guards the comparison below: a missing or cut export would otherwise leave few lines to
  // compare.
  ASSERT_GT(written.size(), 100000u);
  for (size_t i = 0; i < written.size(); ++i) {
    // A CR LF pair becomes one LF, and the extra ++i steps over the LF: the bytes 41 0D 0A 42 give
    // "A", newline, "B". A CR without an LF goes through the table like other bytes.
    if (written[i] == '\r' && i + 1 < written.size() && written[i + 1] == '\n') {
      converted += '\n';
      ++i;
      continue;
    }
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be a negative
    // index into the table.
    platform::AppendUtf8(converted, platform::kCp437ToUnicode[uint8_t(written[i])]);
  }
  std::string text = Read(dir_ + "/issue.utf8");
  std::istringstream a(converted), b(text);
  std::string la, lb;
  int n = 0;
  while (std::getline(a, la)) {
    ++n;
    ASSERT_TRUE(std::getline(b, lb)) << "mkissue's text ends at line " << n;
    ASSERT_EQ(lb, la) << "line " << n;
  }
  // The loop ends when the reader's lines run out, so surplus lines in mkissue's text show up only
  // here.
  EXPECT_FALSE(std::getline(b, lb)) << "mkissue's text goes on after line " << n;
}

TEST_F(PublisherTerminal, ViewShowsTheSourceAndWatchShowsItAgainWhenSaved) {
  Write("issue.txt", "@title Preview one\nThe first words.\n");
  {
    TmuxSession t(ShellQuote(BinPath("mkissue")) + " view issue.txt", 80, 25, {}, dir_);
    ASSERT_TRUE(t.WaitFor("The first words.")) << t.Capture();
    EXPECT_NE(t.Capture().find("Preview one"), std::string::npos);
    t.Type("q");
    EXPECT_EQ(t.WaitExit(), 0);
  }
  // TMPDIR puts the view's temporary files into the test's folder, where the check at the end can
  // look for them.
  TmuxSession t(ShellQuote(BinPath("mkissue")) + " view --watch issue.txt", 80, 25, {"TMPDIR=" + dir_}, dir_);
  ASSERT_TRUE(t.WaitFor("The first words.")) << t.Capture();
  Write("issue.txt", "@title Preview two\nThe words after an edit.\n");
  ASSERT_TRUE(t.WaitFor("The words after an edit.")) << t.Capture();
  EXPECT_NE(t.Capture().find("Preview two"), std::string::npos);
  // A fault is shown, and the next good save shows the issue again.
  Write("issue.txt", "bad ~ line\n");
  ASSERT_TRUE(t.WaitFor("issue.txt:1:5: a \"~\" cannot stand")) << t.Capture();
  Write("issue.txt", "@title Preview three\nMended.\n");
  ASSERT_TRUE(t.WaitFor("Mended.")) << t.Capture();
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
  // The pattern stands outside the quotes so that the shell expands it. With no match ls fails, so
  // a non-zero status means that no view file was left behind.
  EXPECT_NE(std::system(("ls " + ShellQuote(dir_) + "/mkissue-view-* >/dev/null 2>&1").c_str()), 0);
}

// Two sections of fifty lines each: "Para 001" on source line 3 to "Para
// 100" on source line 103.
std::string TwoSections(int edited = 0, const std::string& extra = "") {
  std::string s = "@title Place test\n@section First\n";
  for (int n = 1; n <= 100; ++n) {
    if (n == 51) s += "@section Second\n";
    char label[16];
    std::snprintf(label, sizeof label, "Para %03d", n);
    // Paragraphs count from 1, so the default edited = 0 marks none. TwoSections(90, " ~") turns
    // one line into "Para 090 edited ~".
    s += std::string(label) + (n == edited ? " edited" + extra : "") + "\n";
  }
  return s;
}

TEST_F(PublisherTerminal, WatchOpensTheRebuiltIssueWhereTheSourceChanged) {
  Write("issue.txt", TwoSections());
  TmuxSession t(ShellQuote(BinPath("mkissue")) + " view --watch issue.txt", 80, 25, {"TMPDIR=" + dir_}, dir_);
  ASSERT_TRUE(t.WaitFor("Select with arrow keys")) << t.Capture();
  Write("issue.txt", TwoSections(77));
  // The line of the edit at the top of the window, in its section.
  ASSERT_TRUE(t.WaitFor("        Para 077 edited")) << t.Capture();
  std::vector<std::string> rows = t.Lines();
  EXPECT_EQ(rows[1], "        Para 077 edited") << t.Capture();
  EXPECT_NE(rows[0].find("\u00a7-Second"), std::string::npos) << rows[0];
  // Compared with the save before, paragraphs 12 and 77 both differ, as 77 loses its mark. The
  // view has to open at the earlier of the two.
  Write("issue.txt", TwoSections(12));
  ASSERT_TRUE(t.WaitFor("        Para 012 edited")) << t.Capture();
  EXPECT_EQ(t.Lines()[1], "        Para 012 edited");
  // A change of the header comes before every line: the menu, as at first.
  std::string retitled = TwoSections(12);
  // The 17 characters replaced are exactly "@title Place test". The newline after them stays, so
  // the title is the only line that differs from the last save.
  retitled.replace(0, 17, "@title Other tit");
  Write("issue.txt", retitled);
  ASSERT_TRUE(t.WaitFor("Select with arrow keys")) << t.Capture();
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

// A failed rebuild lists its errors first and then only the warnings the
// last good build did not have; the count line tells how many it held back.
TEST_F(PublisherTerminal, AFailedRebuildShowsItsErrorsFirstAndOnlyNewWarnings) {
  const std::string quoted = "A \u201Cquote\u201D here\n";  // two stand-in warnings
  Write("issue.txt", quoted + TwoSections());
  TmuxSession t("trap '' INT; " + ShellQuote(BinPath("mkissue")) + " view --watch issue.txt", 160, 25,
                {"TMPDIR=" + dir_}, dir_);
  ASSERT_TRUE(t.WaitFor("Select with arrow keys")) << t.Capture();
  Write("issue.txt", quoted + "a {b}bold\n" + TwoSections(90, " ~"));
  ASSERT_TRUE(t.WaitFor("waiting for issue.txt to change")) << t.Capture();
  // What the first build printed stays above, before the reader's screen.
  std::string screen = t.Capture();
  const std::string firstCount = "mkissue: 2 warnings\n";
  const size_t pos = screen.find(firstCount);
  ASSERT_NE(pos, std::string::npos) << screen;
  // Cuts away the first build's report, so that the searches below see what the failed rebuild
  // printed.
  screen = screen.substr(pos + firstCount.size());
  size_t error = screen.find("issue.txt:95:17: a \"~\" cannot stand");
  size_t fresh = screen.find("issue.txt:2:3: warning: bold is still on");
  size_t count = screen.find("mkissue: 1 error, 3 warnings; nothing shown (2 warnings of the last good build not "
                             "listed again)");
  EXPECT_NE(error, std::string::npos) << screen;
  EXPECT_NE(fresh, std::string::npos) << screen;
  EXPECT_LT(error, fresh) << screen;
  EXPECT_LT(fresh, count) << screen;
  EXPECT_EQ(screen.find("U+201C"), std::string::npos) << screen;
  t.SendKeys("C-c");
  EXPECT_EQ(t.WaitExit(), 130);
}

TEST_F(PublisherTerminal, CtrlCEndsAWatchThatWaitsForAGoodSave) {
  Write("issue.txt", "bad ~ line\n");
  // The shell around it ignores Ctrl+C, so that it lives to record the exit code.
  TmuxSession t("trap '' INT; " + ShellQuote(BinPath("mkissue")) + " view --watch issue.txt", 80, 25,
                {"TMPDIR=" + dir_}, dir_);
  ASSERT_TRUE(t.WaitFor("waiting for issue.txt to change")) << t.Capture();
  t.SendKeys("C-c");
  // 130 is 128 plus SIGINT's number, 2. An ignored signal stays ignored across exec, so mkissue
  // starts out ignoring SIGINT like its shell and has to end by its own handling.
  EXPECT_EQ(t.WaitExit(), 130);
  EXPECT_NE(std::system(("ls " + ShellQuote(dir_) + "/mkissue-view-* >/dev/null 2>&1").c_str()), 0);
}

// The children of a process, as /proc lists them.
std::vector<pid_t> Children(pid_t pid) {
  // The kernel lists here the children of the main thread, separated by spaces. If the process is
  // gone the stream fails and the result is empty.
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> out;
  for (pid_t child; in >> child;) out.push_back(child);
  return out;
}

TEST_F(PublisherTerminal, AHangupOrTerminateEndsTheViewAndItsReaderAndLeavesNoImage) {
  struct Case {
    const char* Command;
    bool GoodSource;
    int Signal;
  } cases[] = {
      {"view --watch", true, SIGHUP}, {"view --watch", true, SIGTERM},  {"view --watch", false, SIGHUP},
      {"view --watch", false, SIGTERM}, {"view", true, SIGHUP}, {"view", true, SIGTERM},
  };
  for (const Case& c : cases) {
    std::string what = std::string(c.Command) + (c.GoodSource ? " showing the issue" : " waiting") + ", signal " +
                       std::to_string(c.Signal);
    Write("issue.txt", c.GoodSource ? "@title Signals\nThe words on show.\n" : "bad ~ line\n");
    // Without this a later case could read the pid of the case before it and signal the wrong
    // process.
    std::remove((dir_ + "/view.pid").c_str());
    // The shell writes its own pid and then exec puts mkissue in its place under the same pid, so
    // view.pid names mkissue itself.
    TmuxSession t("sh -c " + ShellQuote("echo $$ > view.pid; exec " + ShellQuote(BinPath("mkissue")) + " " +
                                        c.Command + " issue.txt"),
                  80, 25, {"TMPDIR=" + dir_}, dir_);
    ASSERT_TRUE(t.WaitFor(c.GoodSource ? "The words on show." : "waiting for issue.txt to change")) << what;
    pid_t view = 0;
    std::ifstream(dir_ + "/view.pid") >> view;
    // A failed read leaves 0, and kill with pid 0 would signal the test's own process group.
    ASSERT_GT(view, 0) << what;
    // Taken before the signal, because once the view has ended its children can no longer be found
    // through it.
    std::vector<pid_t> readers = Children(view);
    ASSERT_EQ(readers.size(), c.GoodSource ? 1u : 0u) << what;
    ASSERT_EQ(kill(view, c.Signal), 0) << what;
    EXPECT_EQ(t.WaitExit(), 128 + c.Signal) << what;
    for (pid_t reader : readers) {
      // Signal 0 delivers nothing and just tells whether the pid still exists. The reader gets up
      // to 100 waits of 20 ms, about two seconds, to go.
      for (int i = 0; i < 100 && kill(reader, 0) == 0; ++i) usleep(20000);
      EXPECT_NE(kill(reader, 0), 0) << what << ": the reader " << reader << " outlives the view";
      if (kill(reader, 0) == 0) kill(reader, SIGKILL);
    }
    EXPECT_NE(std::system(("ls " + ShellQuote(dir_) + "/mkissue-view-* >/dev/null 2>&1").c_str()), 0) << what;
    // Clears leftovers after the check, so that one failing case does not make the next ones fail
    // too.
    std::system(("rm -f " + ShellQuote(dir_) + "/mkissue-view-*").c_str());
  }
}

TEST_F(PublisherTerminal, AFolderPackedWithItsCompanionRunsItWhenCopiedElsewhere) {
  Write("hello", "#!/bin/sh\necho HELLO FROM THE COMPANION\n");
  chmod((dir_ + "/hello").c_str(), 0755);
  Write("issue.txt", "@title Companion test\n[X:hello]Run the greeting\n");
  ASSERT_EQ(Mkissue("pack issue.txt -o zine --with hello --reader " + ShellQuote(BinPath("reader"))), 0);
  // With the packed folder copied and both originals removed, the companion has to come from the
  // copy.
  ASSERT_EQ(std::system(("mkdir " + ShellQuote(dir_ + "/elsewhere") + " && cp -r " + ShellQuote(dir_ + "/zine") +
                         " " + ShellQuote(dir_ + "/elsewhere/") + " && rm -r " + ShellQuote(dir_ + "/zine") +
                         " " + ShellQuote(dir_ + "/hello"))
                            .c_str()),
            0);
  // Started from the parent folder with a short PATH, so neither the current directory nor PATH
  // leads to the packed hello.
  TmuxSession t("elsewhere/zine/zine", 80, 25, {"PATH=/usr/bin:/bin"}, dir_);
  ASSERT_TRUE(t.WaitFor("Run the greeting")) << t.Capture();
  t.Type("x");
  ASSERT_TRUE(t.WaitFor("HELLO FROM THE COMPANION")) << t.Capture();
  ASSERT_TRUE(t.WaitFor("Press any key to return to text viewer")) << t.Capture();
  t.SendKeys("Space");
  ASSERT_TRUE(t.WaitFor("Run the greeting"));
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

TEST_F(PublisherTerminal, AStrippedPackedProgramStillShowsItsIssue) {
  Write("issue.txt", "@title Stripped but whole\nThe publisher's own words.\n");
  ASSERT_EQ(Mkissue("pack issue.txt -o zine --no-strip --reader " + ShellQuote(BinPath("reader"))), 0);
  // strip rewrites the executable and drops data it does not know as part of it, so the issue must
  // be stored where it survives that.
  ASSERT_EQ(std::system(("strip " + ShellQuote(dir_ + "/zine")).c_str()), 0);
  TmuxSession t("./zine", 80, 25, {}, dir_);
  ASSERT_TRUE(t.WaitFor("The publisher's own words.")) << t.Capture();
  EXPECT_NE(t.Capture().find("Stripped but whole"), std::string::npos);
  t.Type("q");
  EXPECT_EQ(t.WaitExit(), 0);
}

}  // namespace
