// The real reader in tmux, printing to a command that takes nothing: Esc
// still ends the print at once.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tmux.h"

namespace {

using testsupport::TmuxSession;

// Bytes waiting in the pipe or terminal at path, or -1; with the pipe's
// size in *size.
int Waiting(const std::string& path, int* size = nullptr) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  int n = -1;
  if (ioctl(fd, FIONREAD, &n) != 0) n = -1;
  if (size) *size = fcntl(fd, F_GETPIPE_SZ);
  close(fd);
  return n;
}

// The reader's printer pipe is full: the command has taken nothing of it
// and the reader's writes wait.
bool PrinterPipeFull(TmuxSession& t) {
  std::string shell = t.Pane("pane_pid");
  std::string pid = testsupport::RunCapture("pgrep -x -P " + shell + " reader");
  pid = pid.substr(0, pid.find('\n'));
  if (pid.empty()) return false;
  const std::string fds = "/proc/" + pid + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (!dir) return false;
  bool full = false;
  while (dirent* e = readdir(dir)) {
    char target[64] = {};
    const std::string fd = fds + "/" + e->d_name;
    if (readlink(fd.c_str(), target, sizeof target - 1) <= 0 || std::string(target).rfind("pipe:", 0) != 0)
      continue;
    int size = 0, n = Waiting(fd, &size);
    if (n > 0 && n > size - 4096) full = true;  // no room for another page of it
  }
  closedir(dir);
  return full;
}

TEST(PrintToACommandE2E, EscWhileTheCommandTakesNothing) {
  // sleep never reads: the pipe fills after the first pages of the
  // largest issue, and then every write waits.
  TmuxSession t(testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                {std::string("READER_ISSUE=") + MAG_MAX_IMAGE, "READER_PRINTER=|sleep 8"});
  ASSERT_TRUE(t.WaitFor("Select with arrow keys"));
  t.SendKeys("Enter");
  ASSERT_TRUE(t.WaitFor(" L: "));
  t.SendKeys("p Enter w Enter Enter Enter");
  ASSERT_TRUE(t.WaitFor("PRINTING (press Esc to cancel)"));
  t.SendKeys("Escape");
  EXPECT_TRUE(t.WaitFor(" L: ", 2000));
  // And the reader goes on: the next key is its own.
  t.Type("f");
  EXPECT_TRUE(t.WaitFor("Text to find:", 2000));
}

// Keys typed while the printer takes nothing are handled as the print
// handles them: any other key is dropped, Esc behind it still cancels, and
// Ctrl+C ends the reader.
TEST(PrintToACommandE2E, KeysBeforeEscOrCtrlC) {
  struct Case {
    const char* before;  // keys typed first
    const char* end;     // then this
    int exitCode;        // -1: the reader goes on
  } cases[] = {{"Down", "Escape", -1}, {"a", "Escape", -1}, {"Down", "C-c", 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " then " + c.end);
    TmuxSession t(testsupport::ShellQuote(testsupport::BinPath("reader")), 80, 25,
                  {std::string("READER_ISSUE=") + MAG_MAX_IMAGE, "READER_PRINTER=|sleep 1000"});
    ASSERT_TRUE(t.WaitFor("Select with arrow keys"));
    t.SendKeys("Enter");
    ASSERT_TRUE(t.WaitFor(" L: "));
    t.SendKeys("p Enter w Enter Enter Enter");
    ASSERT_TRUE(t.WaitFor("PRINTING (press Esc to cancel)"));
    ASSERT_TRUE(t.WaitUntil([&] { return PrinterPipeFull(t); }, "full printer pipe"));
    t.SendKeys(c.before);
    // The key is read (and dropped) before the next one comes.
    ASSERT_TRUE(t.WaitUntil([&] { return Waiting(t.PaneTty()) == 0; }, "key read"));
    t.SendKeys(c.end);
    if (c.exitCode >= 0) {
      EXPECT_EQ(t.WaitExit(3000), c.exitCode);
      continue;
    }
    EXPECT_TRUE(t.WaitFor(" L: ", 3000)) << t.Capture();
    t.Type("q");
    EXPECT_EQ(t.WaitExit(3000), 0);
  }
}

}  // namespace
