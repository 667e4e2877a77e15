/*
 * Works out which display the program runs on and keeps the answers in Video, the state shared by
 * the functions here. InitConsoleOutput has to come first because it places Video; InitVideo then
 * picks the screen segment. SetupScreen follows, since the adapter kind is judged from that
 * segment, and ApplyScreenChange runs it again when the height has changed.
 */
#include "console/video.h"

#include "console/cells.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "platform/bios.h"

namespace console {

platform::ImageVar<VideoState> Video;

namespace {

constexpr uint16_t kColourSegment = 0xB800;
constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kCgaModePort = 0x3D8;
constexpr uint16_t kCgaStatusPort = 0x3DA;

}  // namespace

void InitConsoleOutput() {
  Video.Place();
  InitSchemes();
  // The attribute the user's screen had where the cursor stood.
  uint16_t segment = CurrentVideoMode() == 7 ? kMonoSegment : kColourSegment;
  platform::Regs cur = Video10(0x0300);
  const uint8_t* cells = platform::ScreenMemory(segment);
  // The BIOS counts row and column from 0: a cursor at row 12, column 40 gives 12 * 160 + 80 =
  // 2000, with its attribute at 2001.
  int at = cur.dh() * 160 + cur.dl() * 2;
  uint8_t attr = at + 1 < platform::kScreenBytes ? cells[at + 1] : 0x07;
  Video->StartAttr = attr & 0x7F;
  Video->CurrentAttr = Video->StartAttr;
}

void InitVideo() {
  if (CurrentVideoMode() == 7) {
    Video->ScreenSegment = kMonoSegment;
    Video->ColourScreen = false;
    Video->SnowCheck = false;
  } else {
    Video->ScreenSegment = kColourSegment;
    Video->ColourScreen = true;
    Video->SnowCheck = !HasEgaVga();
  }
}

bool ColourScreen() { return Video->ScreenSegment == kColourSegment; }

bool HasEgaVga() {
  if (Video10(0x1C00, 0, 0x0007).al() == 0x1C) return true;          // VGA
  if (Video10(0x1200, 0x0032).al() == 0x12) return true;             // VGA, MCGA
  // CX goes in as 0xFFFF, so an adapter that does not know the call leaves it unchanged.
  if (Video10(0x1200, 0x0010, 0xFFFF).cx != 0xFFFF) return true;     // EGA
  return false;
}

uint8_t CurrentVideoMode() { return Video10(0x0F00).al(); }

void SetTextMode(uint8_t mode, bool font8x8) {
  if (mode != 7 && mode >= 4) mode = 3;
  Video10(mode);
  if (font8x8) Video10(0x1112, 0);
  ResetTextWindow();
  Video->CurrentAttr = Video->StartAttr;
}

uint8_t ReadScreenRows() {
  // The byte holds the rows minus one for every mode, a tuned one too (a
  // 30-row mode reads 29); an adapter that keeps no row count reads 0.
  uint8_t b = platform::BiosRowByte();
  if (b == 0) return 25;
  // Capped before the addition, so a byte of 255 cannot wrap to 0 rows; 24 gives 25.
  return b >= platform::kMaxScreenRows ? uint8_t(platform::kMaxScreenRows) : uint8_t(b + 1);
}

bool ApplyScreenChange() {
  if (!platform::TakeRowsChange()) return false;
  ResetTextWindow();
  SetupScreen();
  return true;
}

void SetupScreen() {
  if (CurrentVideoMode() > 7) SetTextMode(3, false);
  Video->ScreenRows = ReadScreenRows();
  DetectAdapterKind();
  HideCursor();
}

void DetectAdapterKind() {
  if (!ColourScreen())
    Video->AdapterKind = 1;
  else if (!HasEgaVga())
    Video->AdapterKind = 2;
  else
    Video->AdapterKind = 3;
  DisableBlink(Video->AdapterKind);
}

void DisableBlink(uint8_t adapterKind) {
  // The CGA port takes the whole mode byte, so it is written in full; 0x09 and 0x29 differ only in
  // bit 5, the blink bit. Kind 1 is left alone.
  if (adapterKind == 2)
    platform::PortOut(kCgaModePort, 0x09);
  else if (adapterKind == 3)
    Video10(0x1003, 0x0000);
}

void EnableBlink(uint8_t adapterKind) {
  if (adapterKind == 2)
    platform::PortOut(kCgaModePort, 0x29);
  else if (adapterKind == 3)
    Video10(0x1003, 0x0001);
}

uint8_t MakeAttr(uint8_t fg, uint8_t bg) { return uint8_t((bg << 4) | fg); }

uint8_t* ScreenCells() {
  return platform::ScreenMemory(Video->ScreenSegment ? Video->ScreenSegment : kColourSegment);
}

void WaitRetrace() {
  for (;;) {
    uint8_t s = platform::PortIn(kCgaStatusPort);
    if (s & 0x08) return;  // vertical retrace: access now
    if (s & 0x01) continue;  // display off: too late in this one, look again
    // The display is on here, so this waits for the blanking to begin and the caller gets the
    // whole interval.
    while ((platform::PortIn(kCgaStatusPort) & 0x01) == 0) {
    }
    return;
  }
}

}  // namespace console
