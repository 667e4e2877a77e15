// The LPT1 stand-in with real files, devices and commands.
#include "platform/printer.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>
#include <fstream>
#include <string>
#include <thread>

#include "platform/bios.h"
#include "inchild.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

bool Ready() { return (PrinterStatus(0) & 0xB8) == 0x90; }

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/printerXXXXXX";
    dir = mkdtemp(tmpl);
    saved = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    ClosePrinterChannel();
    unsetenv("READER_PRINTER");
    fs::current_path(saved);
    fs::remove_all(dir);
  }
  void Use(const std::string& setting) {
    setenv("READER_PRINTER", setting.c_str(), 1);
    OpenPrinterChannel();
  }
  std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  uint16_t Send(const std::string& bytes) {
    uint16_t done;
    return PrinterWrite(bytes.data(), uint16_t(bytes.size()), done);
  }

  std::string dir;
  fs::path saved;
};

TEST_F(PrinterTest, DefaultFileAppearsOnFirstByteAndTakesBytesRaw) {
  unsetenv("READER_PRINTER");
  OpenPrinterChannel();
  EXPECT_TRUE(Ready());
  EXPECT_FALSE(fs::exists(dir + "/lpt1.prn"));
  const std::string raw("\x1B\x43\x42\r\n\x1A\x00\x0C\xFF", 9);
  EXPECT_EQ(Send(raw), 0);
  // Written at once: visible before the channel closes.
  EXPECT_EQ(Get(dir + "/lpt1.prn"), raw);
  EXPECT_EQ(Send("x"), 0);
  ClosePrinterChannel();
  OpenPrinterChannel();
  EXPECT_EQ(Send("y"), 0);  // appended, never replaced
  EXPECT_EQ(Get(dir + "/lpt1.prn"), raw + "xy");
}

TEST_F(PrinterTest, NoFileWithoutPrinting) {
  Use("out.prn");
  EXPECT_TRUE(Ready());
  ClosePrinterChannel();
  EXPECT_FALSE(fs::exists(dir + "/out.prn"));
}

TEST_F(PrinterTest, NotReadyWhenTheDestinationCannotTakeBytes) {
  Use(dir + "/missing/out.prn");
  EXPECT_FALSE(Ready());
  EXPECT_EQ(Send("x"), 29);
  fs::create_directory(dir + "/sub");
  Use(dir + "/sub");  // a folder is no file
  EXPECT_FALSE(Ready());
  Use("|no-such-printer-command-here");
  EXPECT_FALSE(Ready());
  EXPECT_EQ(Send("x"), 29);
  EXPECT_NE(PrinterStatus(1) & 0xB8, 0x90);  // LPT2 has no printer
}

TEST_F(PrinterTest, Devices) {
  Use("/dev/null");
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Send("abc"), 0);
  Use("/dev/full");
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Send("abc"), 29);
  // A FIFO that nobody reads cannot take bytes.
  std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Use(fifo);
  EXPECT_FALSE(Ready());
}

TEST_F(PrinterTest, CommandGetsTheBytesOnItsInput) {
  std::string out = dir + "/job.bin";
  Use("|dd  of=" + out + " status=none");  // runs of blanks separate arguments
  EXPECT_TRUE(Ready());
  const std::string raw("\x1B(s5B\r\n\x1A\x00\x0C", 10);
  EXPECT_EQ(Send(raw), 0);
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Send(raw), 0);
  ClosePrinterChannel();
  EXPECT_EQ(Get(out), raw + raw);
  EXPECT_FALSE(fs::exists(dir + "/lpt1.prn"));
}

TEST_F(PrinterTest, CommandOutputStaysOffTheTerminal) {
  // cat would copy the bytes to its standard output, the reader's terminal.
  std::string out = dir + "/stdout.txt";
  int saved = dup(1);
  int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 1);
  close(fd);
  Use("|cat");
  EXPECT_EQ(Send("visible?"), 0);
  ClosePrinterChannel();
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(Get(out), "");
}

TEST_F(PrinterTest, CommandThatEndsIsAFailedWriteNotTheEnd) {
  Use("|head -c 1");
  std::string block(4096, 'x');
  uint16_t result = 0;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (result == 0 && std::chrono::steady_clock::now() < until) result = Send(block);
  EXPECT_EQ(result, 29);
  // Once it has gone, the command can be started again.
  until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Ready() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(Ready());
}

using testsupport::InChild;

// Fills the destination until a write cannot go on; its result.
uint16_t SendUntilStopped() {
  std::string block(8192, 'x');
  uint16_t done, result = 0;
  for (int i = 0; i < 1000 && result == 0; ++i) result = PrinterWrite(block.data(), uint16_t(block.size()), done);
  return result;
}

// A destination that takes nothing, and keys typed meanwhile: a key that is
// not Esc never hides the Esc behind it, and Ctrl+Break is as good as Esc.
TEST_F(PrinterTest, KeysTypedWhileTheDestinationTakesNothing) {
  struct Case {
    std::vector<std::pair<uint8_t, uint8_t>> Keys;
    uint16_t HeadLeft;  // the key the print is to see next
  } cases[] = {
      {{{'a', 0x1E}, {27, 0x01}}, 0x011B},
      {{{0, 0x50}, {'q', 0x10}, {27, 0x01}}, 0x011B},
      {{{'a', 0x1E}, {0, 0}}, 0x0000},
  };
  for (const Case& c : cases) {
    const std::string fifo = dir + "/stalled.fifo";
    unlink(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int holder = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // reads nothing, ever
    ASSERT_GE(holder, 0);
    Use(fifo);
    int code = InChild(10, [&]() -> int {
      if (!Ready()) return 3;
      FlushKeys();
      for (auto [ch, scan] : c.Keys) PushKey(ch, scan);
      if (SendUntilStopped() != 29) return 1;
      Regs r;
      r.ax = 0x0100;
      Int16(r);
      return !r.zf && r.ax == c.HeadLeft ? 0 : 2;
    });
    EXPECT_EQ(code, 0) << "keys before the head: " << c.Keys.size() - 1;
    ClosePrinterChannel();
    close(holder);
  }
}

// A FIFO whose reader has gone is not ready, and a write to it fails; with
// a reader again it is ready.
TEST_F(PrinterTest, FifoWhoseReaderLeft) {
  const std::string fifo = dir + "/printer.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Use(fifo);
  ASSERT_TRUE(Ready());
  EXPECT_EQ(Send("first print"), 0);
  char got[64];
  EXPECT_EQ(read(reader, got, sizeof got), 11);
  close(reader);
  EXPECT_FALSE(Ready());
  EXPECT_EQ(Send("lost"), 29);
  EXPECT_FALSE(Ready());
  reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Send("again"), 0);
  EXPECT_EQ(read(reader, got, sizeof got), 5);
  close(reader);
}

// A script for READER_PRINTER that notes each start (and its pid) in a log,
// then runs the rest of its line.
std::string StartLogger(const std::string& dir, const std::string& rest) {
  std::string path = dir + "/printcmd";
  std::ofstream(path) << "#!/bin/sh\necho $$ >> " << dir << "/starts\nexec " << rest << "\n";
  chmod(path.c_str(), 0755);
  return "|" + path;
}

// The pids noted so far, once there are at least atLeast of them (or after
// five seconds).
std::vector<int> Starts(const std::string& dir, size_t atLeast = 1) {
  std::vector<int> pids;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    pids.clear();
    std::ifstream in(dir + "/starts");
    for (int pid; in >> pid;) pids.push_back(pid);
    if (pids.size() >= atLeast) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < until);
  return pids;
}

// A command that ends in the middle of a print fails the rest of that print
// and is not started again until the next one; it is reaped at once.
TEST_F(PrinterTest, CommandThatEndsIsStartedOncePerPrint) {
  Use(StartLogger(dir, "head -c 1000"));
  ASSERT_TRUE(Ready());
  EXPECT_EQ(SendUntilStopped(), 29);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Send("more of the same print"), 29);
  EXPECT_EQ(Starts(dir).size(), 1u);
  // No zombie: the ended command has been waited for.
  siginfo_t info{};
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  do {
    info.si_pid = 0;
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) break;  // no child left
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < until);
  EXPECT_EQ(info.si_pid, 0) << "a zombie is left";
  // The next print starts it again.
  EXPECT_TRUE(Ready());
  EXPECT_EQ(Send("next print"), 0);
  EXPECT_EQ(Starts(dir, 2).size(), 2u);
}

// At the end, a command that does not end at the end of its input is ended,
// soon.
TEST_F(PrinterTest, CommandThatOutlivesItsInputIsEndedAtTheEnd) {
  Use(StartLogger(dir, "sleep 777"));
  ASSERT_TRUE(Ready());
  EXPECT_EQ(Send("x"), 0);
  ASSERT_EQ(Starts(dir).size(), 1u);
  auto start = std::chrono::steady_clock::now();
  ClosePrinterChannel();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(kill(Starts(dir)[0], 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

}  // namespace
