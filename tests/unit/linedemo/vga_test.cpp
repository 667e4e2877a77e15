// The VGA stand-in through the back end's host: what reaches the host in
// each mode, and the snapshots by the writer the program sets.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/vga.h"
#include "platform/vgahost.h"

namespace {

using namespace platform;

// Logs the host calls as strings in the order they come, so a test can compare a whole sequence at
// once. The pixels are not logged: lit holds the count of nonzero ones in the latest frame only.
struct Recorder final : VgaHost {
  void ModeSet(uint8_t mode) override { calls.push_back("mode " + std::to_string(mode)); }
  void ShowFrame(const uint8_t* frame) override {
    calls.push_back("frame");
    lit = int(std::count_if(frame, frame + kVgaBytes, [](uint8_t p) { return p != 0; }));
  }
  bool ShowsFrames() const override { return shows; }
  void Sleep(unsigned ms) override { calls.push_back("sleep " + std::to_string(ms)); }
  void ClearText() override { calls.push_back("clear"); }
  void TextCursor(int column, int row) override {
    calls.push_back("cursor " + std::to_string(column) + "," + std::to_string(row));
  }
  void TextOut(std::string_view text) override { calls.push_back("text " + std::string(text)); }
  // Answers "7" without looking at the size, so the caller's buffer needs at least two bytes.
  bool ReadLine(char* buffer, int) override {
    buffer[0] = '7';
    buffer[1] = '\0';
    return true;
  }
  std::vector<std::string> calls;
  bool shows = true;
  int lit = 0;
};

struct NoPrinter final : PdfPrinter {
  bool Ready(const std::string&) override { return false; }
  bool EndPrint(const std::string&, const std::string&, const std::string&) override { return true; }
};

// Refers to the fixture's recorder and does not own it, so the log can be read while the backend
// is installed, and the backend must be gone before the recorder is.
struct RecordingBackend final : Backend {
  explicit RecordingBackend(Recorder& r) : vga(r) {}
  void StartDisplay() override {}
  VgaHost& Vga() override { return vga; }
  PdfPrinter& Printer() override { return printer; }
  Recorder& vga;
  NoPrinter printer;
};

class VgaHostTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallBackend(std::make_unique<RecordingBackend>(host)); }
  void TearDown() override {
    // Goes back to text mode while the recorder can still take the calls this makes; the backend
    // is removed after that, before host is destroyed with the fixture.
    SetVgaMode(3);
    InstallBackend(nullptr);
    unsetenv("LINEDEMO_SNAPSHOT");
    SetSnapshotWriter(nullptr);
  }
  Recorder host;
};

TEST_F(VgaHostTest, TextGoesToTheHostInTextModeAndIntoTheFrameInGraphics) {
  ConsoleOut("hi");
  SetConsoleCursor(3, 4);
  ClearTextScreen();
  char line[8];
  EXPECT_TRUE(ConsoleReadLine(line, sizeof line));
  EXPECT_STREQ(line, "7");

  SetVgaMode(0x13);
  ConsoleOut("A");       // drawn in the frame, not sent as text
  SetConsoleCursor(5, 2);  // the frame's cursor, not the host's
  VgaDelay(20);
  // The last frame is shown and held for a second before the switch clears it.
  SetVgaMode(3);
  // VgaDelay(20) gives the first frame and its sleep, the switch to mode 3 the second frame and
  // the 1000. Mode 0x13 is logged as 19, and the graphics text and cursor leave no entry.
  std::vector<std::string> expected = {"text hi", "cursor 3,4", "clear", "mode 19", "frame",
                                       "sleep 20", "frame", "sleep 1000", "mode 3"};
  EXPECT_EQ(host.calls, expected);
  EXPECT_GT(host.lit, 0) << "the glyph of A is in the frame";
  // A character cell is 8 by 8, so 64 lit pixels would be a solid block and not a letter.
  EXPECT_LT(host.lit, 64);
}

// Neither the last frame nor the one-second sleep may appear between the two mode changes.
TEST_F(VgaHostTest, AHostThatShowsNoFramesIsNotHeldFor) {
  host.shows = false;
  SetVgaMode(0x13);
  SetVgaMode(3);
  std::vector<std::string> expected = {"mode 19", "mode 3"};
  EXPECT_EQ(host.calls, expected);
}

const char* Written = nullptr;
bool RecordSnapshot(const char* path, const uint8_t*) {
  // Static, so that Written stays valid after the call; the next snapshot replaces the text it
  // points to.
  static std::string last;
  last = path;
  Written = last.c_str();
  return true;
}

TEST_F(VgaHostTest, SnapshotsGoToTheWriterTheProgramSetAndFailWithoutOne) {
  std::string dir = ::testing::TempDir();
  setenv("LINEDEMO_SNAPSHOT", dir.c_str(), 1);
  SetSnapshotWriter(RecordSnapshot);
  SetVgaMode(0x13);
  SetVgaMode(3);
  // Has to stop the test here, since the next line builds a string from the pointer.
  ASSERT_NE(Written, nullptr);
  EXPECT_EQ(std::string(Written).rfind(dir + "/pass", 0), 0u) << Written;
  EXPECT_TRUE(SnapshotFault().empty());

  // The same two switches without a writer: the failure is reported through SnapshotFault, with
  // the path that could not be written.
  SetSnapshotWriter(nullptr);
  SetVgaMode(0x13);
  SetVgaMode(3);
  EXPECT_EQ(std::string(SnapshotFault()).rfind("cannot write " + dir + "/pass", 0), 0u) << SnapshotFault();
}

}  // namespace
