// The video BIOS stand-in answers as the chosen adapter would.
#include <gtest/gtest.h>

#include "platform/bios.h"
#include "platform/display.h"

#include <chrono>
#include <memory>
#include <thread>

namespace platform {
namespace {

Regs Call10(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Regs r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  Int10(r);
  return r;
}

class Bios : public ::testing::Test {
 protected:
  // With no display installed, a blocking key read on an empty buffer throws ScriptEnded instead
  // of waiting for input.
  void SetUp() override { InstallDisplay(nullptr); }
};

// The three flags say whether the adapter answers the probe named by its function number; Mode is
// the text mode it reports after a reset.
struct ProbeCase {
  Adapter Kind;
  bool Vga1C, Vga12_32, Ega12_10;
  uint8_t Mode;
};

TEST_F(Bios, ProbesAndModeByAdapter) {
  const ProbeCase cases[] = {
      {Adapter::Vga, true, true, true, 3},
      {Adapter::Ega, false, false, true, 3},
      {Adapter::Cga, false, false, false, 3},
      {Adapter::Mono, false, false, false, 7},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    ResetVideo(c.Kind, 25);
    // An adapter that knows the call echoes the function number in AL. AL goes in as 0 here and in
    // the next probe, so an ignored call cannot match.
    EXPECT_EQ(Call10(0x1C00, 0, 0x0007).al() == 0x1C, c.Vga1C);
    EXPECT_EQ(Call10(0x1200, 0x0032).al() == 0x12, c.Vga12_32);
    // CX goes in as 0xFFFF because this call answers in CX; if it is still 0xFFFF afterwards, the
    // adapter did not reply.
    EXPECT_EQ(Call10(0x1200, 0x0010, 0xFFFF).cx != 0xFFFF, c.Ega12_10);
    EXPECT_EQ(Call10(0x0F00).al(), c.Mode);
    EXPECT_EQ(Call10(0x0F00).ah(), 80);
  }
}

TEST_F(Bios, RowsAtResetAndAfterFontLoad) {
  // A row count the adapter cannot show falls back to 25 at reset. An EGA asked for 50 starts at
  // 25 and gets 43 from the small font, while a VGA started at 43 stays at 43 rather than going to
  // 50.
  struct Case {
    Adapter Kind;
    int Asked, AtReset, AfterFont;
  } cases[] = {
      {Adapter::Vga, 50, 50, 50}, {Adapter::Vga, 43, 43, 43}, {Adapter::Vga, 25, 25, 50},
      {Adapter::Ega, 43, 43, 43}, {Adapter::Ega, 50, 25, 43}, {Adapter::Cga, 50, 25, 25},
      {Adapter::Mono, 43, 25, 25}, {Adapter::Vga, 0, 25, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Kind) << " " << c.Asked);
    ResetVideo(c.Kind, c.Asked);
    // The BIOS byte holds the number of the last row counted from 0, so 50 rows read as 49.
    EXPECT_EQ(BiosRowByte(), c.AtReset - 1);
    EXPECT_EQ(CurrentView().Rows, c.AtReset);
    // Setting the mode just read keeps the monochrome adapter in mode 7 and the others in mode 3.
    uint8_t mode = Call10(0x0F00).al();
    Call10(mode);  // mode set: back to 25 rows
    EXPECT_EQ(BiosRowByte(), 24);
    Call10(0x1112, 0);
    EXPECT_EQ(BiosRowByte(), c.AfterFont - 1);
  }
}

TEST_F(Bios, ModeSetClearsUnlessBit7AndHomesCursor) {
  ResetVideo(Adapter::Vga, 50);
  uint8_t* cells = ScreenMemory(0xB800);
  cells[0] = 'A';
  cells[1] = 0x1E;
  // DX is row then column: 0x0510 puts the cursor at row 5, column 16, so that the homing checked
  // below is a visible move.
  Call10(0x0200, 0, 0, 0x0510);
  // 0x83 is mode 3 with bit 7 set, which keeps the cells; the plain 0x03 further down blanks them
  // to spaces with attribute 0x07.
  Call10(0x0083);
  EXPECT_EQ(cells[0], 'A');
  EXPECT_EQ(CurrentView().CursorRow, 0);
  EXPECT_EQ(CurrentView().CursorColumn, 0);
  Call10(0x0003);
  EXPECT_EQ(cells[0], ' ');
  EXPECT_EQ(cells[1], 0x07);
  EXPECT_EQ(CurrentView().Rows, 25);
}

TEST_F(Bios, GraphicsMode13hOnlyOnVga) {
  ResetVideo(Adapter::Vga, 25);
  ScreenMemory(0xB800)[0] = 'Z';
  Call10(0x0013);
  EXPECT_EQ(Call10(0x0F00).al(), 0x13);
  EXPECT_FALSE(CurrentView().TextMode);
  EXPECT_EQ(ScreenMemory(0xB800)[0], 'Z');  // the text cells are not the frame buffer
  Call10(0x1112);
  EXPECT_EQ(BiosRowByte(), 24);  // no font load in graphics
  Call10(0x0003);
  EXPECT_TRUE(CurrentView().TextMode);

  ResetVideo(Adapter::Ega, 25);
  // An EGA ignores the request and stays in mode 3.
  Call10(0x0013);
  EXPECT_EQ(Call10(0x0F00).al(), 3);
}

TEST_F(Bios, MonoHasOnlyMode7AndSegmentsShareTheCells) {
  ResetVideo(Adapter::Mono, 25);
  Call10(0x0003);
  EXPECT_EQ(Call10(0x0F00).al(), 7);
  // Both segments must give the same pointer, so text written through either one lands on the
  // screen.
  EXPECT_EQ(ScreenMemory(0xB000), ScreenMemory(0xB800));
  EXPECT_EQ(ScreenMemory(0xA000), nullptr);
  EXPECT_EQ(CurrentView().CursorStart, 12);
  EXPECT_EQ(CurrentView().CursorEnd, 13);
}

TEST_F(Bios, CursorShapeDecidesVisibility) {
  ResetVideo(Adapter::Vga, 25);
  struct Case {
    uint8_t Start, End;
    bool Visible;
  } cases[] = {{6, 7, true}, {12, 13, true}, {14, 0, false}, {7, 6, false},
               {0x20, 7, false}, {0, 15, true}, {7, 7, true}};
  // CH takes the start line and CL the end line, so 6 and 7 go in as 0x0607. A start past the end,
  // as in 7-6, hides the cursor, and equal lines still show it. The shape reads back unchanged
  // even when hidden.
  for (const Case& c : cases) {
    Call10(0x0100, 0, uint16_t(c.Start << 8 | c.End));
    EXPECT_EQ(CurrentView().CursorVisible, c.Visible) << int(c.Start) << "-" << int(c.End);
    Regs r = Call10(0x0300);
    EXPECT_EQ(r.ch(), c.Start);
    EXPECT_EQ(r.cl(), c.End);
  }
  Call10(0x0200, 0, 0, 0x1734);
  Regs r = Call10(0x0300);
  EXPECT_EQ(r.dh(), 0x17);
  EXPECT_EQ(r.dl(), 0x34);
  Call10(0x0200, 0x0100, 0, 0x0101);  // another page: not the one shown
  EXPECT_EQ(Call10(0x0300).dx, 0x1734);
}

// Fills every cell of a 25-row screen with its row letter.
void FillRows(uint8_t* cells) {
  // Only the character bytes are written, so attributes from an earlier scroll remain; the
  // attribute checks therefore look at cells the latest call has just blanked. Row 0 is 'A' and
  // row 24 is 'Y'.
  for (int y = 0; y < 25; ++y)
    for (int x = 0; x < 80; ++x) cells[(y * 80 + x) * 2] = uint8_t('A' + y);
}

TEST_F(Bios, ScrollWindowUpDownAndClear) {
  ResetVideo(Adapter::Vga, 25);
  uint8_t* cells = ScreenMemory(0xB800);
  auto at = [&](int x, int y) { return cells[(y * 80 + x) * 2]; };
  auto attr = [&](int x, int y) { return cells[(y * 80 + x) * 2 + 1]; };

  FillRows(cells);
  Call10(0x0601, 0x1E00, 0x0102, 0x0305);  // rows 1-3, columns 2-5, up one
  // Both corners belong to the window. Row 1 takes the 'C' of row 2, and row 3, left empty, is
  // blanked with the attribute from BH.
  EXPECT_EQ(at(2, 1), 'C');
  EXPECT_EQ(at(5, 2), 'D');
  EXPECT_EQ(at(2, 3), ' ');
  EXPECT_EQ(attr(2, 3), 0x1E);
  EXPECT_EQ(at(6, 1), 'B');  // outside the window
  EXPECT_EQ(at(1, 3), 'D');
  EXPECT_EQ(at(2, 4), 'E');

  FillRows(cells);
  Call10(0x0701, 0x7000, 0x0100, 0x184F);  // rows 1-24 down one
  EXPECT_EQ(at(0, 1), ' ');
  EXPECT_EQ(attr(79, 1), 0x70);
  EXPECT_EQ(at(0, 2), 'B');
  // Row 24 now holds the 'X' of row 23; its own 'Y' was pushed out of the window.
  EXPECT_EQ(at(0, 24), 'X');
  EXPECT_EQ(at(0, 0), 'A');

  FillRows(cells);
  Call10(0x0600, 0x4F00, 0x0000, 0x184F);  // AL 0 clears
  EXPECT_EQ(at(0, 0), ' ');
  EXPECT_EQ(at(79, 24), ' ');
  EXPECT_EQ(attr(40, 12), 0x4F);

  FillRows(cells);
  // Five lines are asked of a window of two rows, 10 and 11; the 'M' in row 12 shows that the
  // clearing stops at the window's edge.
  Call10(0x0605, 0x1F00, 0x0A00, 0x0B4F);  // more lines than the window: cleared
  EXPECT_EQ(at(0, 10), ' ');
  EXPECT_EQ(at(0, 11), ' ');
  EXPECT_EQ(at(0, 12), 'M');
}

TEST_F(Bios, BlinkSwitchByAdapter) {
  ResetVideo(Adapter::Vga, 25);
  EXPECT_TRUE(CurrentView().Blink);
  Call10(0x1003, 0x0000);
  EXPECT_FALSE(CurrentView().Blink);
  PortOut(0x3D8, 0x29);  // no CGA port on a VGA
  EXPECT_FALSE(CurrentView().Blink);
  Call10(0x1003, 0x0001);
  EXPECT_TRUE(CurrentView().Blink);

  ResetVideo(Adapter::Cga, 25);
  Call10(0x1003, 0x0000);  // no such BIOS call on a CGA
  EXPECT_TRUE(CurrentView().Blink);
  // Bit 5 of the value is the blink switch: 0x29 has it set, 0x09 does not.
  PortOut(0x3D8, 0x09);
  EXPECT_FALSE(CurrentView().Blink);
  PortOut(0x3D8, 0x29);
  EXPECT_TRUE(CurrentView().Blink);

  ResetVideo(Adapter::Mono, 25);
  Call10(0x1003, 0x0000);
  PortOut(0x3D8, 0x09);
  EXPECT_TRUE(CurrentView().Blink);
}

TEST_F(Bios, StatusPortChangesSoRetraceWaitsEnd) {
  ResetVideo(Adapter::Cga, 25);
  // Wait for the end of a display-off phase, then for its start.
  int reads = 0;
  while ((PortIn(0x3DA) & 1) != 0 && reads < 10) ++reads;
  while ((PortIn(0x3DA) & 1) == 0 && reads < 10) ++reads;
  // Both loops share one counter that stops them at 10, so a lower count proves that each ended
  // because bit 0 changed.
  EXPECT_LT(reads, 10);
  bool sawVertical = false;
  for (int i = 0; i < 4; ++i) sawVertical |= (PortIn(0x3DA) & 8) != 0;
  EXPECT_TRUE(sawVertical);
}

TEST_F(Bios, KeyBufferWithoutDisplay) {
  ResetVideo(Adapter::Vga, 25);
  Regs r;
  // Function 1 only peeks: ZF set means no key, otherwise AX holds the key, scan code high and
  // character low. Function 0 removes it, which is why the same 0x1E61 is seen twice.
  r.ax = 0x0100;
  Int16(r);
  EXPECT_TRUE(r.zf);
  PushKey('a', 0x1E);
  PushKey(0, 0x4D);
  r.ax = 0x0100;
  Int16(r);
  EXPECT_FALSE(r.zf);
  EXPECT_EQ(r.ax, 0x1E61);
  r.ax = 0x0000;
  Int16(r);
  EXPECT_EQ(r.ax, 0x1E61);
  r.ax = 0x0000;
  Int16(r);
  EXPECT_EQ(r.ax, 0x4D00);
  r.ax = 0x0000;
  EXPECT_THROW(Int16(r), ScriptEnded);  // nothing can ever arrive
  EXPECT_THROW(Int28(), ScriptEnded);

  // Keys pushed into a full buffer are dropped, so the five extra ones never come out.
  for (int i = 0; i < kKeyBufferSize + 5; ++i) PushKey('x', 0x2D);
  int n = 0;
  while (!KeyBufferEmpty()) {
    r.ax = 0;
    Int16(r);
    ++n;
  }
  EXPECT_EQ(n, kKeyBufferSize);
}

TEST_F(Bios, CtrlBreakSetsTheFlagAndPutsKeyZero) {
  ResetVideo(Adapter::Vga, 25);
  EXPECT_FALSE(TakeCtrlBreak());
  SignalCtrlBreak();
  Regs r;
  r.ax = 0;
  Int16(r);
  EXPECT_EQ(r.ax, 0);
  // Taking the flag clears it, so the second call finds nothing.
  EXPECT_TRUE(TakeCtrlBreak());
  EXPECT_FALSE(TakeCtrlBreak());
}

TEST_F(Bios, DelayWithoutDisplayWaitsAndCounts) {
  ResetVideo(Adapter::Vga, 25);
  unsigned long before = DelayedMs();
  Delay(5);
  EXPECT_EQ(DelayedMs() - before, 5u);
}

TEST_F(Bios, MouseWheelAndClicksAsKeysUnlessOff) {
  ResetVideo(Adapter::Vga, 30);
  MouseWheel(false);
  MouseClick(12, 7);
  // One wheel step down arrives as three Down keys (scan 0x50), and a click as character 0 with
  // its own scan code.
  const uint16_t want[] = {0x5000, 0x5000, 0x5000, uint16_t(kMouseClickScan << 8)};
  for (uint16_t k : want) {
    Regs r;
    r.ax = 0x0100;
    Int16(r);
    ASSERT_FALSE(r.zf);
    EXPECT_EQ(r.ax, k);
    r.ax = 0x0000;
    Int16(r);
  }
  int column, row;
  ASSERT_TRUE(LastMouseClick(column, row));
  EXPECT_EQ(column, 12);
  EXPECT_EQ(row, 7);
  // Events queued before a prompt turned mouse keys off are not its.
  MouseWheel(true);
  MouseClick(1, 1);
  PushKey('a', 0x1E);
  SetMouseKeys(false);
  Regs r;
  r.ax = 0x0100;
  Int16(r);
  ASSERT_FALSE(r.zf);
  // The peek passes over the wheel and click keys queued ahead of the 'a'. The dropped click at
  // 1,1 must not replace the last cell reported, so the column stays 12.
  EXPECT_EQ(r.ax, 0x1E61);
  ASSERT_TRUE(LastMouseClick(column, row));
  EXPECT_EQ(column, 12);
  // Two clicks queued keep their own cells.
  SetMouseKeys(true);
  // The 'a' was only peeked at and would otherwise be read before the two clicks.
  FlushKeys();
  MouseClick(3, 4);
  MouseClick(5, 6);
  for (int expected : {3, 5}) {
    r.ax = 0x0000;
    Int16(r);
    ASSERT_TRUE(LastMouseClick(column, row));
    EXPECT_EQ(column, expected);
    EXPECT_EQ(row, expected + 1);
  }
}

TEST_F(Bios, AnnouncedRowsBecomeTheModeWhenTaken) {
  // A count out of the adapter's range, or equal to the present one, changes nothing: a VGA at 30
  // rows accepts 24 but ignores 23 and 51.
  struct Case {
    Adapter Kind;
    int From, Announced, After;  // After: rows once taken
  } cases[] = {
      {Adapter::Vga, 25, 30, 30}, {Adapter::Vga, 30, 24, 24}, {Adapter::Vga, 30, 23, 30},
      {Adapter::Vga, 30, 51, 30}, {Adapter::Ega, 43, 50, 43}, {Adapter::Ega, 43, 40, 40},
      {Adapter::Cga, 25, 30, 25}, {Adapter::Vga, 30, 30, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.Kind) << " " << c.From << " -> " << c.Announced);
    ResetVideo(c.Kind, c.From);
    ASSERT_EQ(BiosRowByte(), c.From - 1);
    AnnounceRows(c.Announced);
    const bool changes = c.After != c.From;
    EXPECT_EQ(RowsChangePending(), changes);
    EXPECT_EQ(BiosRowByte(), c.From - 1);  // not before the program takes it
    // A pending change makes the key buffer count as not empty, although no key was pushed.
    EXPECT_EQ(KeyBufferEmpty(), !changes);
    EXPECT_EQ(TakeRowsChange(), changes);
    EXPECT_EQ(BiosRowByte(), c.After - 1);
    EXPECT_EQ(CurrentView().Rows, c.After);
  }
}

// A back end whose poll is a system call, counting how often it is asked.
class CountingTerminal : public Display {
 public:
  explicit CountingTerminal(bool costly) : costly_(costly) {}
  void Present(const VideoView&) override {}
  bool WaitInput(int) override {
    ++Asked;
    // Typed stands for one waiting key: the next call turns it into a 'k' in the buffer and resets
    // it.
    if (!Typed) return false;
    Typed = false;
    PushKey('k', 0x25);
    return true;
  }
  int TerminalRows() override { return 0; }
  void Suspend() override {}
  void Resume() override {}
  void Shutdown() override {}
  bool CostlyPolls() const override { return costly_; }
  int Asked = 0;
  bool Typed = false;

 private:
  bool costly_;
};

// Peeks without taking the key, so a key once seen stays in the buffer until it is flushed.
bool Poll() {
  Regs r;
  r.ax = 0x0100;
  Int16(r);
  return !r.zf;
}

TEST_F(Bios, CostlyKeyPollAsksAtMostOncePerIntervalAndStillSeesTheKey) {
  for (bool costly : {false, true}) {
    ResetVideo(Adapter::Vga, 25);  // forgets the last look
    auto owned = std::make_unique<CountingTerminal>(costly);
    // Ownership moves into InstallDisplay; this pointer keeps the counters in reach and must not
    // be used once the display is replaced.
    CountingTerminal* t = owned.get();
    InstallDisplay(std::move(owned));
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 2000; ++i) ASSERT_FALSE(Poll());
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
    if (costly) {
      EXPECT_GE(t->Asked, 1);  // the first poll asks
      // One look for the first poll plus one for each full interval elapsed: if three intervals
      // pass during the 2000 polls, at most four looks are allowed. Measuring the time keeps the
      // limit valid on a slow machine.
      EXPECT_LE(t->Asked, 1 + us / kKeyLookIntervalUs) << us << " us";
      // A key typed now is seen by the first poll once the interval has passed.
      t->Typed = true;
      std::this_thread::sleep_for(std::chrono::microseconds(kKeyLookIntervalUs));
      EXPECT_TRUE(Poll());
    } else {
      // Without costly polls there is no limit, and each of the 2000 polls reaches the display.
      EXPECT_EQ(t->Asked, 2000);
    }
    InstallDisplay(nullptr);
    FlushKeys();
  }
}

}  // namespace
}  // namespace platform
