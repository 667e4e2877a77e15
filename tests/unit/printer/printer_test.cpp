// The LPT1 stand-in with real files, devices and commands.
#include "platform/printer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

}  // namespace
