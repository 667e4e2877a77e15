/*
 * Plays the PC's video and keyboard BIOS in memory: Int10 changes the state in Hw, Int16 hands out
 * keys from the ring in Buffer. Keys, mouse events, height changes and asked places all enter that
 * ring through PushKey, so the program meets them in the order they came. The display gets a
 * CurrentView of Hw through Present, and is asked for input through AskInput whenever the program
 * polls, waits or pauses. ResetVideo sets the adapter and clears the screen and the ring.
 */
#include "platform/bios.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/display.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Cells holds two bytes a place, the character and then its attribute. The three counters
// StatusReads, Delayed and Bells run on through ResetVideo.
struct Hardware {
  Adapter Kind = Adapter::Vga;
  uint8_t Mode = 3;
  int Rows = 25;
  bool Scan350 = false;  // VGA: 350 scan lines, so the 8x8 font gives 43 rows
  bool TextMode = true;
  uint8_t CursorColumn = 0, CursorRow = 0;
  uint8_t CursorStart = 6, CursorEnd = 7;
  bool BiosBlink = true;     // EGA/VGA attribute control, function 10h/03h
  uint8_t CgaControl = 0x29;  // port 3D8h
  uint8_t StatusPhase = 0;
  unsigned long StatusReads = 0;
  unsigned long Delayed = 0;
  unsigned long Bells = 0;
  int PendingRows = 0;  // a height announced and not yet taken
  bool MouseKeys = true;
  int ClickColumn = 0, ClickRow = 0;
  Clock::time_point LastPollPresent{};
  Clock::time_point LastLook{};  // the last key poll that asked the back end
  InputWait Waiting = InputWait::None;
  uint8_t Cells[kScreenBytes];
};

Hardware Hw;

// A ring: Head is the oldest entry and (Head + Count) % kKeyBufferSize the next free one. A key
// has its scan code in the high byte and its character in the low one; the click arrays use the
// same index.
struct KeyBuffer {
  uint16_t Keys[kKeyBufferSize];
  uint8_t ClickColumn[kKeyBufferSize], ClickRow[kKeyBufferSize];  // of click entries
  int Head = 0, Count = 0;
};
// Mouse entries in the buffer: what they become is decided when they are
// read, so that a prompt opened meanwhile gets none of them.
constexpr uint8_t kWheelUpScan = 0xF2, kWheelDownScan = 0xF3;
KeyBuffer Buffer;
std::atomic<bool> CtrlBreak{false};

bool EgaVga() { return Hw.Kind == Adapter::Ega || Hw.Kind == Adapter::Vga; }
bool Mono() { return Hw.Kind == Adapter::Mono; }

void BlankCells() {
  for (int i = 0; i < kScreenBytes; i += 2) {
    Hw.Cells[i] = 0x20;
    Hw.Cells[i + 1] = 0x07;
  }
}

// Cursor lines are counted within a character cell, which is taller on the monochrome adapter, so
// its underline sits at 12 to 13 instead of 6 to 7.
void NormalCursor() {
  Hw.CursorStart = Mono() ? 12 : 6;
  Hw.CursorEnd = Mono() ? 13 : 7;
}

// Scan lines divided by the font's 8: 350 give 43 whole rows, 400 give 50.
int FontRows() {
  if (Hw.Kind == Adapter::Ega) return 43;
  if (Hw.Kind == Adapter::Vga) return Hw.Scan350 ? 43 : 50;
  return 25;
}

void SetMode(uint8_t al) {
  uint8_t mode = al & 0x7F;
  // Bit 7 of the mode number asks for the screen to be kept: 83h sets mode 3 without blanking. A
  // mode the adapter lacks returns below before anything has changed.
  bool keep = (al & 0x80) != 0;
  bool text;
  if (Mono()) {
    if (mode != 7) return;  // the monochrome adapter has mode 7 only
    text = true;
  } else if (mode <= 3) {
    text = true;
  } else if (mode <= 6) {
    text = false;
  } else if (mode == 0x13 && Hw.Kind == Adapter::Vga) {
    text = false;
  } else {
    return;
  }
  Hw.Mode = mode;
  Hw.TextMode = text;
  Hw.Rows = 25;
  Hw.CursorColumn = Hw.CursorRow = 0;
  NormalCursor();
  Hw.BiosBlink = true;
  // Bit 0 stands for 80 columns and bit 1 for graphics; 20h, the blink bit CurrentView tests, is
  // set in all three values.
  Hw.CgaControl = text ? (mode <= 1 ? 0x28 : 0x29) : 0x2A;
  if (text && !keep) BlankCells();
}

// The window is cut to the screen first, since the corners come straight from the caller's
// registers and index Cells.
void Scroll(Regs& r, bool up) {
  int top = r.ch(), left = r.cl();
  int bottom = r.dh() < Hw.Rows ? r.dh() : Hw.Rows - 1;
  int right = r.dl() < kScreenColumns ? r.dl() : kScreenColumns - 1;
  if (top > bottom || left > right) return;
  int height = bottom - top + 1;
  int lines = r.al();
  // Zero lines means blank the whole window, and so does a count larger than it: the copy loops
  // then do nothing and the fill covers every row.
  if (lines == 0 || lines > height) lines = height;
  int width = (right - left + 1) * 2;
  auto row = [&](int y) { return Hw.Cells + y * kScreenColumns * 2 + left * 2; };
  // Rows are copied starting at the edge they move towards, so each one is read before it is
  // overwritten.
  if (up) {
    for (int y = top; y + lines <= bottom; ++y) std::memmove(row(y), row(y + lines), width);
  } else {
    for (int y = bottom; y - lines >= top; --y) std::memmove(row(y), row(y - lines), width);
  }
  // With top 2, bottom 10 and 3 lines, scrolling up blanks rows 8 to 10 and scrolling down rows 2
  // to 4.
  int fillFrom = up ? bottom - lines + 1 : top;
  for (int y = fillFrom; y < fillFrom + lines; ++y) {
    uint8_t* p = row(y);
    for (int i = 0; i < width; i += 2) {
      p[i] = 0x20;
      p[i + 1] = r.bh();
    }
  }
}

void Present() {
  if (Display* d = CurrentDisplay()) d->Present(CurrentView());
}

// Asks the back end for input while the program does the given kind of wait.
bool AskInput(InputWait kind, int timeoutMs) {
  Display* d = CurrentDisplay();
  if (!d) return false;
  InputWait was = Hw.Waiting;
  Hw.Waiting = kind;
  bool got;
  // WaitInput may throw, and Waiting must then go back too, or CurrentInputWait would report a
  // wait that is over.
  try {
    got = d->WaitInput(timeoutMs);
  } catch (...) {
    Hw.Waiting = was;
    throw;
  }
  Hw.Waiting = was;
  return got;
}

// Row counts a text mode of the adapter can have: a VGA from 24 to 50 rows,
// an EGA to 43 (8 scan lines a row on its 350).
bool TunedRows(Adapter adapter, int rows) {
  if (adapter == Adapter::Vga) return rows >= 24 && rows <= kMaxScreenRows;
  if (adapter == Adapter::Ega) return rows >= 24 && rows <= 43;
  return false;
}

// Only meaningful while Count is above 0; on an empty ring it would return a stale entry.
uint16_t PeekKey() { return Buffer.Keys[Buffer.Head]; }

bool MouseEntry(uint16_t k) {
  uint8_t scan = uint8_t(k >> 8);
  return (k & 0xFF) == 0 && (scan == kMouseClickScan || scan == kWheelUpScan || scan == kWheelDownScan);
}

// The mouse entries at the head: dropped while mouse keys are off, a wheel
// step's made the arrow key it stands for.
void SettleMouseKeys() {
  // Only the head is settled, and the loop ends at the first entry that stays. A wheel step
  // rewritten as an arrow no longer counts as a mouse entry, so it survives mouse keys being
  // turned off before it is read.
  while (Buffer.Count > 0 && MouseEntry(PeekKey())) {
    uint8_t scan = uint8_t(PeekKey() >> 8);
    if (!Hw.MouseKeys) {
      Buffer.Head = (Buffer.Head + 1) % kKeyBufferSize;
      --Buffer.Count;
      continue;
    }
    if (scan == kWheelUpScan) Buffer.Keys[Buffer.Head] = 0x4800;
    if (scan == kWheelDownScan) Buffer.Keys[Buffer.Head] = 0x5000;
    return;
  }
}

uint16_t TakeKey() {
  uint16_t k = Buffer.Keys[Buffer.Head];
  // The place is copied when the click is read, not when it arrives, so LastMouseClick belongs to
  // the key the program just took even if more clicks wait behind it.
  if (k == uint16_t(kMouseClickScan << 8)) {
    Hw.ClickColumn = Buffer.ClickColumn[Buffer.Head];
    Hw.ClickRow = Buffer.ClickRow[Buffer.Head];
  }
  Buffer.Head = (Buffer.Head + 1) % kKeyBufferSize;
  --Buffer.Count;
  return k;
}

// Without a back end no key can ever come: a wait would never end.
[[noreturn]] void NothingToWaitFor() { throw ScriptEnded{}; }

}  // namespace

// Functions and adapters not covered leave the registers as they were. A program detects an EGA or
// VGA by that: the VGA calls put their own function number in AL only where they are supported.
void Int10(Regs& r) {
  switch (VideoFn(r.ah())) {
    case VideoFn::SetMode:
      SetMode(r.al());
      break;
    case VideoFn::SetCursorShape:
      Hw.CursorStart = r.ch();
      Hw.CursorEnd = r.cl();
      break;
    case VideoFn::SetCursorPos:
      // Only page 0 exists, so a cursor set for another page is ignored.
      if (r.bh() == 0) {
        Hw.CursorRow = r.dh();
        Hw.CursorColumn = r.dl();
      }
      break;
    case VideoFn::ReadCursor:
      r.set_dh(Hw.CursorRow);
      r.set_dl(Hw.CursorColumn);
      r.set_ch(Hw.CursorStart);
      r.set_cl(Hw.CursorEnd);
      break;
    case VideoFn::ScrollUp:
    case VideoFn::ScrollDown:
      if (Hw.TextMode) Scroll(r, VideoFn(r.ah()) == VideoFn::ScrollUp);
      break;
    case VideoFn::Teletype:  // only the bell is kept
      if (r.al() == 0x07) {
        ++Hw.Bells;
        if (Display* d = CurrentDisplay()) d->Bell();
      }
      break;
    case VideoFn::ReadMode:
      r.set_al(Hw.Mode);
      r.set_ah(Hw.Mode <= 1 ? 40 : (Hw.Mode == 0x13 ? 40 : 80));
      r.set_bh(0);
      break;
    case VideoFn::Palette:
      if (r.al() == kBlinkOrIntensity && EgaVga()) Hw.BiosBlink = r.bl() != 0;
      break;
    case VideoFn::CharGenerator:
      if ((r.al() == kLoadFont8x8 || r.al() == kSetFont8x8) && EgaVga() && Hw.TextMode) {
        Hw.Rows = FontRows();
        Hw.CursorStart = 6;
        Hw.CursorEnd = 7;
      }
      break;
    case VideoFn::AlternateSelect:
      if (r.bl() == kEgaInformation && EgaVga()) {
        r.set_bh(0);     // colour display
        r.set_bl(3);     // 256 KB
        r.cx = 0x0009;   // feature bits 0, switches 9
      } else if (r.bl() == kVideoAddressing && Hw.Kind == Adapter::Vga) {
        r.set_al(uint8_t(VideoFn::AlternateSelect));
      } else if (r.bl() == kScanLines && Hw.Kind == Adapter::Vga) {
        // The choice is only noted here: Rows changes at the next 8x8 font load. AL 1 followed by
        // that load gives 43 rows on a VGA.
        if (r.al() <= 2) Hw.Scan350 = r.al() == 1;
        r.set_al(uint8_t(VideoFn::AlternateSelect));
      }
      break;
    case VideoFn::DisplayCombination:  // VGA only
      if (r.al() == 0x00 && Hw.Kind == Adapter::Vga) {
        r.set_al(uint8_t(VideoFn::DisplayCombination));
        r.bx = 0x0008;  // VGA with a colour display, no second display
      }
      break;
    case VideoFn::VideoState:  // VGA only
      if (r.al() == 0x00 && Hw.Kind == Adapter::Vga) {
        r.set_al(uint8_t(VideoFn::VideoState));
        r.bx = 0x000D;  // 64-byte blocks for the states asked in CX
      }
      break;
    default:
      break;
  }
}

void Int16(Regs& r) {
  switch (KeyFn(r.ah())) {
    case KeyFn::Read:
    case KeyFn::ReadExtended:
      SettleMouseKeys();
      if (Buffer.Count == 0) {
        Present();
        if (!CurrentDisplay()) NothingToWaitFor();
        // A wait can end with no key to give, for instance when mouse keys are off and
        // SettleMouseKeys drops what came, so it is repeated until something remains.
        while (Buffer.Count == 0) {
          AskInput(InputWait::Key, -1);
          SettleMouseKeys();
        }
      }
      r.ax = TakeKey();
      break;
    case KeyFn::Status:
    case KeyFn::StatusExtended: {
      if (Buffer.Count == 0 && CurrentDisplay()) {
        Clock::time_point now = Clock::now();
        // A program polling in a tight loop would otherwise redraw on every call; this holds it to
        // about 60 pictures a second.
        if (now - Hw.LastPollPresent >= std::chrono::milliseconds(16)) {
          Hw.LastPollPresent = now;
          Present();
        }
        // The clock first: reading it makes no system call, asking the
        // terminal does.
        if (!CurrentDisplay()->CostlyPolls() ||
            now - Hw.LastLook >= std::chrono::microseconds(kKeyLookIntervalUs)) {
          Hw.LastLook = now;
          AskInput(InputWait::Poll, 0);
        }
      }
      SettleMouseKeys();
      // The key stays in the ring; a Read call has to follow to remove it.
      r.zf = Buffer.Count == 0;
      if (!r.zf) r.ax = PeekKey();
      break;
    }
    default:
      break;
  }
}

bool UserGivesUp() {
  for (;;) {
    Regs r;
    r.ax = KeyAx(KeyFn::Status);
    Int16(r);
    if (r.zf) return false;
    // AX 0 is the entry SignalCtrlBreak pushes. It or Esc stays in the ring for the caller to
    // read, while other keys before it are thrown away.
    if (r.al() == 27 || r.ax == 0) return true;
    r.ax = KeyAx(KeyFn::Read);
    Int16(r);
  }
}

// Waits once and returns whether or not a key came, so the caller has to check again.
void Int28() {
  if (Buffer.Count != 0) return;
  Present();
  if (!CurrentDisplay()) NothingToWaitFor();
  AskInput(InputWait::Key, -1);
}

uint8_t PortIn(uint16_t port) {
  if (port == kCgaStatusPort) {
    // Retrace bits that change on every read, so a wait for either edge ends
    // at the next read.
    ++Hw.StatusReads;
    // The first read after a reset gives 00h, the second 09h, the display-off and vertical retrace
    // bits together.
    Hw.StatusPhase ^= 1;
    return Hw.StatusPhase ? 0x00 : 0x09;
  }
  return 0xFF;
}

void PortOut(uint16_t port, uint8_t value) {
  if (port == kCgaModePort && Hw.Kind == Adapter::Cga) Hw.CgaControl = value;
}

uint8_t* ScreenMemory(uint16_t segment) {
  // Both segments lead to the same cells, whichever adapter is set.
  if (segment == kColourTextSegment || segment == kMonoTextSegment) return Hw.Cells;
  return nullptr;
}

uint8_t BiosRowByte() { return uint8_t(Hw.Rows - 1); }

void Delay(unsigned ms) {
  Present();
  Hw.Delayed += ms;
  Clock::time_point start = Clock::now();
  // Input does not shorten the pause: the loop measures again and waits for the rest. It stops
  // once done reaches ms, so the unsigned ms - done cannot wrap.
  auto elapsed = [&] {
    return unsigned(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)
                        .count());
  };
  if (!CurrentDisplay()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  // The back end returns false once the whole time has passed without input.
  for (unsigned done = 0; done < ms; done = elapsed())
    if (!AskInput(InputWait::Pause, int(ms - done))) break;
}

InputWait CurrentInputWait() { return Hw.Waiting; }

bool TakeCtrlBreak() { return CtrlBreak.exchange(false); }

void SignalCtrlBreak() {
  // The flag is set before the key, so whoever wakes on the key finds it. If the ring is full the
  // key is lost but the flag still stands.
  CtrlBreak = true;
  PushKey(0, 0);
}

void PushKey(uint8_t ch, uint8_t scan) {
  // On a full ring the new key is dropped and the older ones stay.
  if (Buffer.Count == kKeyBufferSize) return;
  Buffer.Keys[(Buffer.Head + Buffer.Count) % kKeyBufferSize] = uint16_t(scan << 8 | ch);
  ++Buffer.Count;
}

void FlushKeys() { Buffer.Head = Buffer.Count = 0; }

bool KeyBufferEmpty() { return Buffer.Count == 0; }

void ResetVideo(Adapter adapter, int rows) {
  // The adapter comes first because NormalCursor below chooses its shape by it.
  Hw.Kind = adapter;
  Hw.Scan350 = adapter == Adapter::Vga && rows == 43;
  Hw.Mode = adapter == Adapter::Mono ? 7 : 3;
  Hw.TextMode = true;
  Hw.Rows = TunedRows(adapter, rows) ? rows : 25;
  Hw.PendingRows = 0;
  Hw.MouseKeys = true;
  Hw.ClickColumn = Hw.ClickRow = 0;
  Hw.CursorColumn = Hw.CursorRow = 0;
  NormalCursor();
  Hw.BiosBlink = true;
  Hw.CgaControl = 0x29;
  Hw.StatusPhase = 0;
  Hw.LastPollPresent = {};
  Hw.LastLook = {};
  Hw.Waiting = InputWait::None;
  BlankCells();
  FlushKeys();
  CtrlBreak = false;
}

Adapter CurrentAdapter() { return Hw.Kind; }

void AnnounceRows(int rows) {
  if (!Hw.TextMode || !TunedRows(Hw.Kind, rows)) return;
  // The comparison is with the height last announced, so repeats push no second key. Going from 25
  // to 43 and back to 25 before the change is taken clears the pending height but still pushes a
  // key; its reader then gets false from TakeRowsChange.
  if (rows == (Hw.PendingRows ? Hw.PendingRows : Hw.Rows)) return;
  Hw.PendingRows = rows == Hw.Rows ? 0 : rows;
  PushKey(0, kScreenChangeScan);
}

bool RowsChangePending() { return Hw.PendingRows != 0; }

bool TakeRowsChange() {
  if (Hw.PendingRows == 0) return false;
  Hw.Rows = Hw.PendingRows;
  Hw.PendingRows = 0;
  Hw.Scan350 = Hw.Kind == Adapter::Vga && Hw.Rows == 43;
  Hw.CursorColumn = Hw.CursorRow = 0;
  // The old contents are gone after a change of height, so the caller has to draw the whole screen
  // again.
  BlankCells();
  return true;
}

void MouseWheel(bool up) {
  // One wheel step moves three lines, as three separate entries.
  for (int i = 0; i < 3; ++i) PushKey(0, up ? kWheelUpScan : kWheelDownScan);
}

void MouseClick(int column, int row) {
  // A full ring is refused before the place is stored, because the next free slot would then be
  // Head and the oldest click would lose its place. Columns and rows count from 1; 0 is kept for
  // no click yet.
  if (Buffer.Count == kKeyBufferSize || column < 1 || row < 1) return;
  int slot = (Buffer.Head + Buffer.Count) % kKeyBufferSize;
  Buffer.ClickColumn[slot] = uint8_t(column > 255 ? 255 : column);
  Buffer.ClickRow[slot] = uint8_t(row > 255 ? 255 : row);
  PushKey(0, kMouseClickScan);
}

bool LastMouseClick(int& column, int& row) {
  column = Hw.ClickColumn;
  row = Hw.ClickRow;
  return column > 0 && row > 0;
}

namespace {
struct AskedPlace {
  bool Pending = false;
  int Section = 0, Line = 0;
} Asked;
PlaceWatcher Watcher = nullptr;
}  // namespace

void AskPlace(int section, int line) {
  // A second request replaces one not yet taken, though both push a key; the later key then finds
  // nothing pending.
  Asked = {true, section, line};
  PushKey(0, kPlaceScan);
}

bool TakeAskedPlace(int& section, int& line) {
  if (!Asked.Pending) return false;
  section = Asked.Section;
  line = Asked.Line;
  Asked.Pending = false;
  return true;
}

void SetPlaceWatcher(PlaceWatcher watcher) { Watcher = watcher; }

void NotePlace(int topLine, int section, bool jump) {
  if (Watcher) Watcher(topLine, section, jump);
}

void SetMouseKeys(bool on) { Hw.MouseKeys = on; }
bool MouseKeysOn() { return Hw.MouseKeys; }

VideoView CurrentView() {
  VideoView v;
  v.Cells = Hw.Cells;
  v.Rows = Hw.Rows;
  v.TextMode = Hw.TextMode;
  v.Mode = Hw.Mode;
  v.CursorColumn = Hw.CursorColumn;
  v.CursorRow = Hw.CursorRow;
  v.CursorStart = Hw.CursorStart;
  v.CursorEnd = Hw.CursorEnd;
  // Bit 5 of the start line hides the cursor, and so does a start below the end: 6 to 7 shows, 20h
  // or 14 to 7 does not.
  v.CursorVisible = (Hw.CursorStart & 0x20) == 0 && (Hw.CursorStart & 0x1F) <= (Hw.CursorEnd & 0x1F);
  if (Hw.Kind == Adapter::Cga)
    v.Blink = (Hw.CgaControl & 0x20) != 0;
  else if (EgaVga())
    v.Blink = Hw.BiosBlink;
  else
    v.Blink = true;  // the monochrome adapter always blinks bit 7
  return v;
}

unsigned long StatusPortReads() { return Hw.StatusReads; }
unsigned long DelayedMs() { return Hw.Delayed; }
unsigned long BellCount() { return Hw.Bells; }

}  // namespace platform
