// Adapter detection, rows, blinking and attributes.
#include "console_fixture.h"

namespace console {
namespace {

using platform::Adapter;

// Rows is the height the screen starts with. The last three fields hold what is expected once
// SetupScreen has run, and BlinkAfterSetup also serves as the state expected after DisableBlink.
struct AdapterCase {
  Adapter Kind;
  int Rows;
  bool Colour, Snow;
  uint8_t Kind8, ScreenRowsAfter;
  bool BlinkAfterSetup;
};

TEST(Video, SetupByAdapter) {
  const AdapterCase cases[] = {
      {Adapter::Vga, 50, true, false, 3, 50, false},
      {Adapter::Vga, 25, true, false, 3, 25, false},
      {Adapter::Ega, 43, true, false, 3, 43, false},
      {Adapter::Cga, 25, true, true, 2, 25, false},
      {Adapter::Mono, 25, false, false, 1, 25, true},  // blinking never touched
  };
  for (const AdapterCase& c : cases) {
    SCOPED_TRACE(int(c.Kind));
    StartConsole(c.Kind, c.Rows);
    EXPECT_EQ(ColourScreen(), c.Colour);
    EXPECT_EQ(Video->SnowCheck, c.Snow);
    // The segment and the snow check are already known after StartConsole, while AdapterKind is
    // read only after SetupScreen.
    EXPECT_EQ(Video->ScreenSegment, c.Colour ? 0xB800 : 0xB000);
    SetupScreen();
    EXPECT_EQ(Video->AdapterKind, c.Kind8);
    EXPECT_EQ(Video->ScreenRows, c.ScreenRowsAfter);
    EXPECT_EQ(platform::CurrentView().Blink, c.BlinkAfterSetup);
    EXPECT_FALSE(platform::CurrentView().CursorVisible);
    // On a monochrome adapter both calls leave blinking on, so the same field holds before and
    // after the pair.
    EnableBlink(Video->AdapterKind);
    EXPECT_TRUE(platform::CurrentView().Blink);
    DisableBlink(Video->AdapterKind);
    EXPECT_EQ(platform::CurrentView().Blink, c.BlinkAfterSetup);
  }
}

TEST(Video, HasEgaVgaByAdapter) {
  const std::pair<Adapter, bool> cases[] = {
      {Adapter::Vga, true}, {Adapter::Ega, true}, {Adapter::Cga, false}, {Adapter::Mono, false}};
  for (auto [kind, expected] : cases) {
    StartConsole(kind, 25);
    EXPECT_EQ(HasEgaVga(), expected) << int(kind);
  }
}

// Calls the video BIOS with the function number in the high byte of ax and its parameter in the
// low byte: 0x0013 is function 0, set mode, with mode 0x13.
platform::Regs Video10(uint16_t ax, uint16_t bx = 0) {
  platform::Regs r;
  r.ax = ax;
  r.bx = bx;
  platform::Int10(r);
  return r;
}

TEST(Video, SetupReplacesOnlyModesAbove7) {
  StartConsole(Adapter::Vga, 50);
  Video10(0x0013);  // left behind by a graphics program
  // Mode 0x13 is above 7, so the set-up switches to mode 3 and the height becomes 25 rows,
  // although the console was started with 50.
  SetupScreen();
  EXPECT_EQ(CurrentVideoMode(), 3);
  EXPECT_TRUE(platform::CurrentView().TextMode);
  EXPECT_EQ(Video->ScreenRows, 25);

  StartConsole(Adapter::Vga, 25);
  Video10(0x0001);
  FastWrite(1, 1, 0x07, "x");
  SetupScreen();
  EXPECT_EQ(CurrentVideoMode(), 1);
  EXPECT_EQ(CharAt(1, 1), 'x');  // no mode switch, nothing cleared
}

TEST(Video, SetTextModeMapsModesLoadsFontAndResets) {
  StartConsole(Adapter::Vga, 25);
  // Modes 4, 6 and 0x13 become 3, while 0, 2 and 3 are kept. Mode 7 is tried further down, on the
  // monochrome adapter.
  const std::pair<uint8_t, uint8_t> modes[] = {{0, 0}, {2, 2}, {3, 3}, {4, 3}, {6, 3}, {0x13, 3}};
  for (auto [asked, got] : modes) {
    SetTextMode(asked, false);
    EXPECT_EQ(CurrentVideoMode(), got) << int(asked);
  }
  // The window and the attribute are first moved away from their defaults, as the reset could not
  // be seen otherwise.
  SetTextWindow(1, 2, 80, 24);
  Video->CurrentAttr = 0x4E;
  SetTextMode(3, true);
  EXPECT_EQ(ReadScreenRows(), 50);
  EXPECT_EQ(TextWindow().Y2, 50);
  EXPECT_EQ(TextWindow().Y1, 1);
  EXPECT_EQ(Video->CurrentAttr, Video->StartAttr);

  StartConsole(Adapter::Ega, 25);
  SetTextMode(3, true);
  EXPECT_EQ(ReadScreenRows(), 43);

  StartConsole(Adapter::Mono, 25);
  // Asking for the small font gives 50 rows on VGA and 43 on EGA but changes nothing on this
  // adapter.
  SetTextMode(7, true);
  EXPECT_EQ(CurrentVideoMode(), 7);
  EXPECT_EQ(ReadScreenRows(), 25);
}

// The row byte is the rows minus one for a tuned mode too, and a change of
// height is taken with the text window made the whole screen again.
TEST(Video, RowsOfEveryHeightAndAChangeOfIt) {
  const int heights[] = {24, 25, 30, 37, 43, 50};
  for (int rows : heights) {
    StartConsole(Adapter::Vga, rows);
    EXPECT_EQ(ReadScreenRows(), rows);
  }
  StartConsole(Adapter::Vga, 30);
  SetupScreen();
  EXPECT_FALSE(ApplyScreenChange());
  // The announcement alone changes nothing the console uses: ScreenRows stays 30 until
  // ApplyScreenChange takes the new height over, and only then does the call return true.
  platform::AnnounceRows(41);
  EXPECT_EQ(Video->ScreenRows, 30);
  EXPECT_TRUE(ApplyScreenChange());
  EXPECT_EQ(Video->ScreenRows, 41);
  EXPECT_EQ(TextWindow().Y2, 41);
}

TEST(Video, StartAttrIsTheCellUnderTheCursorWithoutBit7) {
  // StartConsole is not used here, because the cell has to be coloured before InitConsoleOutput
  // reads it.
  platform::InitMemoryImage();
  platform::StartHeadlessVideo(Adapter::Vga, 25);
  platform::Regs r;
  r.ax = 0x0200;
  r.dx = 0x0204;  // row 3, column 5
  platform::Int10(r);
  // The BIOS counts rows and columns from 0, so the cell is two rows of 160 bytes and four cells
  // of 2 bytes in, and the 1 picks its attribute byte. 0x9E without bit 7 is 0x1E.
  platform::ScreenMemory(0xB800)[2 * 160 + 4 * 2 + 1] = 0x9E;
  InitConsoleOutput();
  EXPECT_EQ(Video->StartAttr, 0x1E);
  EXPECT_EQ(Video->CurrentAttr, 0x1E);
}

TEST(Video, MakeAttr) {
  // The foreground is not masked and the two parts are combined by bits: 0x1F with background 1
  // stays 0x1F, where adding would give 0x2F. Background 16 shifts out of the byte and leaves
  // 0x03.
  struct Case {
    uint8_t Fg, Bg, Attr;
  } cases[] = {{15, 1, 0x1F}, {15, 0, 0x0F}, {0, 3, 0x30}, {0, 7, 0x70},
               {15, 8, 0x8F}, {0x1F, 1, 0x1F}, {0x12, 0, 0x12}, {3, 16, 0x03}};
  for (const Case& c : cases)
    EXPECT_EQ(MakeAttr(c.Fg, c.Bg), c.Attr) << int(c.Fg) << "," << int(c.Bg);
}

TEST(Video, CgaWritesWaitForTheRetraceOthersDoNot) {
  for (Adapter kind : {Adapter::Cga, Adapter::Vga, Adapter::Mono}) {
    StartConsole(kind, 25);
    // The counter keeps running, so only the difference counts. Writing, painting and saving
    // handle ten cells each, and at one status read or more per cell that makes at least 30.
    // Reading the screen has to wait too.
    unsigned long before = platform::StatusPortReads();
    FastWrite(1, 1, 0x07, "0123456789");
    PaintAttr(1, 2, 0x1F, 10);
    uint8_t buffer[20];
    SaveArea(1, 1, 10, 1, buffer);
    unsigned long reads = platform::StatusPortReads() - before;
    if (kind == Adapter::Cga)
      EXPECT_GE(reads, 30u);
    else
      EXPECT_EQ(reads, 0u);
    EXPECT_EQ(RowText(1, 1, 10), "0123456789");
    EXPECT_EQ(AttrAt(10, 2), 0x1F);
  }
}

}  // namespace
}  // namespace console
