// The PC's text video and keyboard as the system's own code calls on them:
// BIOS services by register, the CGA ports, screen memory and the BIOS data
// byte with the row count.  The state behind them (mode, cursor, font, blink,
// key buffer) is the "hardware"; it lives outside the memory image.
//
// Which display shows screen memory, and where the keys come from, is the
// back end's (display.h): the terminal in production, a headless one in tests.
#pragma once

#include <cstdint>

namespace platform {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  bool zf = false;  // zero flag, as returned by the keyboard status call

  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
};

enum class Adapter : uint8_t { Mono, Cga, Ega, Vga };

// The PC's numbers, each named once: where screen memory lies, the CGA's
// ports, and the BIOS functions the system calls with the subfunctions it
// uses.
constexpr uint16_t kColourTextSegment = 0xB800;
constexpr uint16_t kMonoTextSegment = 0xB000;
constexpr uint16_t kCgaModePort = 0x3D8;
constexpr uint8_t kCgaText80 = 0x09;        // mode control: 80 columns, video on
constexpr uint8_t kCgaBlink = 0x20;         // mode control: bit 7 of an attribute blinks
constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint8_t kCgaDisplayOff = 0x01;    // status: between two visible pixels
constexpr uint8_t kCgaVerticalRetrace = 0x08;

// INT 10h, by AH; a function that is there answers some probes with its
// own number in AL.
enum class VideoFn : uint8_t {
  SetMode = 0x00,          // AL the mode, bit 7 keeps screen memory
  SetCursorShape = 0x01,   // CH start line, CL end line
  SetCursorPos = 0x02,     // BH page, DH row, DL column
  ReadCursor = 0x03,       // BH page: DH, DL position, CH, CL shape
  ScrollUp = 0x06,         // AL lines (0 clears), BH fill attribute, CX to DX the window
  ScrollDown = 0x07,
  Teletype = 0x0E,         // AL the character (the bell is all that is kept)
  ReadMode = 0x0F,         // AL mode, AH columns, BH page
  Palette = 0x10,          // AL kBlinkOrIntensity
  CharGenerator = 0x11,    // AL kLoadFont8x8 or kSetFont8x8
  AlternateSelect = 0x12,  // BL kEgaInformation, kScanLines or kVideoAddressing
  DisplayCombination = 0x1A,
  VideoState = 0x1C,       // AL 0: the state buffer's size, CX the states
};
constexpr uint8_t kBlinkOrIntensity = 0x03;  // Palette: BL 1 blink, 0 bright backgrounds
constexpr uint8_t kLoadFont8x8 = 0x12;       // CharGenerator: the 8-line font, rows recounted
constexpr uint8_t kSetFont8x8 = 0x02;
constexpr uint8_t kEgaInformation = 0x10;    // AlternateSelect
constexpr uint8_t kScanLines = 0x30;         // AlternateSelect: AL 0 200, 1 350, 2 400
constexpr uint8_t kVideoAddressing = 0x32;   // AlternateSelect
// AX for a video function with its AL.
constexpr uint16_t VideoAx(VideoFn fn, uint8_t al = 0) { return uint16_t(uint8_t(fn) << 8 | al); }

// INT 16h, by AH.
enum class KeyFn : uint8_t { Read = 0x00, Status = 0x01, ReadExtended = 0x10, StatusExtended = 0x11 };
constexpr uint16_t KeyAx(KeyFn fn) { return uint16_t(uint8_t(fn) << 8); }

constexpr int kScreenColumns = 80;
constexpr int kMaxScreenRows = 50;
constexpr int kScreenBytes = kScreenColumns * kMaxScreenRows * 2;

// Video BIOS (interrupt 10h).  Functions served:
//   00h set mode (AL; bit 7 set keeps screen memory), 01h cursor shape
//   (CH start, CL end), 02h set cursor (DH row, DL column, zero-based, page BH),
//   03h read cursor (DH, DL, CH, CL), 06h/07h scroll window up/down (AL lines,
//   0 = clear; BH fill attribute; CH,CL top-left; DH,DL bottom-right),
//   0Fh mode (AL mode, AH columns, BH page), 10h/03h blink (BL 0 intensity,
//   1 blink), 11h/12h load 8x8 font, 12h/10h EGA information, 12h/32h,
//   1Ch/00h state buffer size, 0Eh teletype (only AL = 07h, the bell).
// Mode 13h (VGA only) is a graphics mode: its frame buffer is the VGA's
// (vga.h); the text cells are left alone.
// A call the adapter does not have leaves the registers as they were, as the
// real BIOS would.
void Int10(Regs& r);

// Keyboard BIOS (interrupt 16h): 00h wait for a key (AL character, AH scan
// code), 01h key available (zf clear when one is waiting; AX the key, not
// taken).  Waiting and polling are presentation moments for the display.
void Int16(Regs& r);

// DOS idle (interrupt 28h): waits for input (a key, Ctrl+Break, a resize
// shown) without spinning and without waking while nothing happens.
void Int28();

// I/O ports: 3D8h CGA mode control (write), 3DAh CGA status (read: bit 0
// display off / horizontal retrace, bit 3 vertical retrace).
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// Screen memory: segment B800h (colour) or B000h (monochrome), 80 columns of
// (character, attribute) cells, 160 bytes a row, up to 50 rows.
uint8_t* ScreenMemory(uint16_t segment);

// BIOS data byte 0040:0084, the number of text rows minus one.
uint8_t BiosRowByte();

// Millisecond delay (a presentation moment); input is still taken in, so
// Ctrl+C is seen.
void Delay(unsigned ms);

// What the program is doing while the back end is asked for input, for back
// ends that care (the headless one feeds its script by it).
enum class InputWait : uint8_t { None, Key, Poll, Pause };
InputWait CurrentInputWait();

// Ctrl+Break: set by the back end when the user presses Ctrl+C; taken
// (cleared) by the console when it acts on it.
bool TakeCtrlBreak();
void SignalCtrlBreak();

// Ctrl+Break also puts the key 0000h into the buffer, as the BIOS does, so a
// key wait ends.
//
// The key buffer, fed by the back end: one PC key as (character, scan code).
// A full buffer drops further keys.
constexpr int kKeyBufferSize = 64;
// For a service that waits on a destination taking no bytes: true when Esc
// or Ctrl+Break has been typed (left in the buffer for the program to act
// on); any other key typed meanwhile is taken and dropped, so that it never
// hides an Esc behind it.
bool UserGivesUp();
void PushKey(uint8_t ch, uint8_t scan);
void FlushKeys();
bool KeyBufferEmpty();

// The hardware as set up at power-on for the chosen adapter and row count
// (from the settings, or given by tests): mode 3 (7 for mono), the rows,
// blinking on, cursor shown at the top left, screen blank in light grey, no
// keys.  Rows: 43 on an EGA, 43 or 50 on a VGA (as if the 8x8 font had been
// loaded; a VGA set to 43 keeps 350 scan lines, so loading the font again
// gives 43); any other count from 24 to 50 on a VGA (to 43 on an EGA) is a
// text mode the user tuned to that height; anything else and every other
// adapter give 25.
void ResetVideo(Adapter adapter, int rows);

// The user changed the display's height (the terminal was resized): the
// back end announces the new row count, and the key (0, kScreenChangeScan)
// wakes a key wait.  The change becomes the text mode only when the program
// takes it, so what is on the screen never has more rows than the program
// drew for.  TakeRowsChange applies a pending change as a mode set would
// (screen blank, cursor at the top left) and tells whether there was one.
constexpr uint8_t kScreenChangeScan = 0xF1;
void AnnounceRows(int rows);
bool RowsChangePending();
bool TakeRowsChange();

// The mouse, as the back end reports it (cells counted from 1).  A wheel
// step is three Up or Down keys; a press of the left button is the key
// (0, kMouseClickScan), and LastMouseClick the cell of the last one taken
// from the buffer.  Both are dropped when they are read while mouse keys
// are off (the program edits a prompt).
constexpr uint8_t kMouseClickScan = 0xF0;
void MouseWheel(bool up);
void MouseClick(int column, int row);
bool LastMouseClick(int& column, int& row);
void SetMouseKeys(bool on);
bool MouseKeysOn();

// Places in the text, for a host that shows where the reader is (the page's
// address) and can ask it to go elsewhere (the address opened, Back and
// Forward).  AskPlace queues the key (0, kPlaceScan); TakeAskedPlace gives
// the place asked last: a section (from 1), or else a top line.  NotePlace
// tells the watcher, if any, the top line after a command, the section when
// the window starts at its first line (else 0), and whether the command was
// a jump (a section chosen, a search, Home or End) rather than a move.
constexpr uint8_t kPlaceScan = 0xF4;
void AskPlace(int section, int line);
bool TakeAskedPlace(int& section, int& line);
using PlaceWatcher = void (*)(int topLine, int section, bool jump);
void SetPlaceWatcher(PlaceWatcher watcher);
void NotePlace(int topLine, int section, bool jump);
Adapter CurrentAdapter();

// What the display shows, for back ends and tests.
struct VideoView {
  const uint8_t* Cells;  // row after row, 160 bytes a row
  int Rows;              // text rows in the current mode
  bool TextMode;         // false in mode 13h
  uint8_t Mode;
  int CursorColumn, CursorRow;  // zero-based
  uint8_t CursorStart, CursorEnd;
  bool CursorVisible;  // false when the start line is after the end line, or CH bit 5 is set
  bool Blink;  // attribute bit 7 blinks (else bright background)
};
VideoView CurrentView();

// Tests: reads of the CGA status port so far, the sum of all Delay times,
// and the bells rung (Int10 0Eh with AL = 07h).
unsigned long StatusPortReads();
unsigned long DelayedMs();
unsigned long BellCount();

}  // namespace platform
