/*
 * Keeps the adapter's kind, the screen segment, the height and the current attribute in Video, and
 * switches text modes and blinking. InitConsoleOutput places Video, InitVideo then sets the
 * segment from the video mode, and SetupScreen reads the height and adapter kind. ColourScreen
 * answers from the segment, so InitVideo must come before DetectAdapterKind.
 */
#include "console/video.h"

#include "console/cells.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "platform/bios.h"

namespace console {

platform::ImageVar<VideoState> Video;

using platform::kCgaModePort;
using platform::kCgaStatusPort;
using platform::VideoFn;
constexpr uint16_t kColourSegment = platform::kColourTextSegment;
constexpr uint16_t kMonoSegment = platform::kMonoTextSegment;

void InitConsoleOutput() {
  Video.Place();
  InitSchemes();
  // The attribute the user's screen had where the cursor stood.
  uint16_t segment = CurrentVideoMode() == 7 ? kMonoSegment : kColourSegment;
  platform::Regs cur = Video10(VideoFn::ReadCursor);
  const uint8_t* cells = platform::ScreenMemory(segment);
  // Row 2, column 5, both from 0, give 330, with the attribute at 331. A cursor beyond screen
  // memory falls back to 0x07.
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

// For the first two probes, a BIOS that knows the call returns its function number in AL. The EGA
// probe instead puts 0xFFFF in CX and looks for a change.
bool HasEgaVga() {
  // VGA: the state buffer's size for all three states
  if (Video10(VideoFn::VideoState, 0, 0, 0x0007).al() == uint8_t(VideoFn::VideoState)) return true;
  // VGA, MCGA
  if (Video10(VideoFn::AlternateSelect, 0, platform::kVideoAddressing).al() == uint8_t(VideoFn::AlternateSelect))
    return true;
  // EGA: its information overwrites CX
  if (Video10(VideoFn::AlternateSelect, 0, platform::kEgaInformation, 0xFFFF).cx != 0xFFFF) return true;
  return false;
}

uint8_t CurrentVideoMode() { return Video10(VideoFn::ReadMode).al(); }

void SetTextMode(uint8_t mode, bool font8x8) {
  // Modes 4 and up, apart from monochrome 7, are replaced by mode 3.
  if (mode != 7 && mode >= 4) mode = 3;
  Video10(VideoFn::SetMode, mode);
  if (font8x8) Video10(VideoFn::CharGenerator, platform::kLoadFont8x8);
  // Comes after the font is loaded, because the 8x8 font changes the row count that the window is
  // sized by.
  ResetTextWindow();
  Video->CurrentAttr = Video->StartAttr;
}

uint8_t ReadScreenRows() {
  // The byte holds the rows minus one for every mode, a tuned one too (a
  // 30-row mode reads 29); an adapter that keeps no row count reads 0.
  uint8_t b = platform::BiosRowByte();
  if (b == 0) return 25;
  // Testing b before adding also keeps 255 from wrapping to 0 rows.
  return b >= platform::kMaxScreenRows ? uint8_t(platform::kMaxScreenRows) : uint8_t(b + 1);
}

bool ApplyScreenChange() {
  if (!platform::TakeRowsChange()) return false;
  // SetupScreen resets the window only when it has to change the mode, so it is done here for the
  // new height.
  ResetTextWindow();
  SetupScreen();
  return true;
}

void SetupScreen() {
  // The mode is settled before the rows are read, as setting a mode can change their number.
  if (CurrentVideoMode() > 7) SetTextMode(3, false);
  Video->ScreenRows = ReadScreenRows();
  DetectAdapterKind();
  HideCursor();
}

void DetectAdapterKind() {
  if (!ColourScreen())
    Video->AdapterKind = kMonoAdapter;
  else if (!HasEgaVga())
    Video->AdapterKind = kCgaAdapter;
  else
    Video->AdapterKind = kEgaVgaAdapter;
  // With blinking off, bit 7 of an attribute brightens the background, as the schemes' bars need.
  DisableBlink(Video->AdapterKind);
}

void DisableBlink(uint8_t adapterKind) {
  if (adapterKind == kCgaAdapter)
    platform::PortOut(kCgaModePort, platform::kCgaText80);
  else if (adapterKind == kEgaVgaAdapter)
    Video10(VideoFn::Palette, platform::kBlinkOrIntensity, 0);
}

void EnableBlink(uint8_t adapterKind) {
  if (adapterKind == kCgaAdapter)
    platform::PortOut(kCgaModePort, platform::kCgaText80 | platform::kCgaBlink);
  else if (adapterKind == kEgaVgaAdapter)
    Video10(VideoFn::Palette, platform::kBlinkOrIntensity, 1);
}

// MakeAttr(15, 1) is 0x1F. fg must stay within 0 to 15, or it runs into the background bits.
uint8_t MakeAttr(uint8_t fg, uint8_t bg) { return uint8_t((bg << 4) | fg); }

uint8_t* ScreenCells() {
  // A segment still 0 is taken as the colour one.
  return platform::ScreenMemory(Video->ScreenSegment ? Video->ScreenSegment : kColourSegment);
}

void WaitRetrace() {
  for (;;) {
    uint8_t s = platform::PortIn(kCgaStatusPort);
    if (s & platform::kCgaVerticalRetrace) return;  // access now
    if (s & platform::kCgaDisplayOff) continue;      // too late in this one, look again
    // The display is being drawn, so this waits for the very start of the next blank interval,
    // leaving its full length for the access.
    while ((platform::PortIn(kCgaStatusPort) & platform::kCgaDisplayOff) == 0) {
    }
    return;
  }
}

}  // namespace console
