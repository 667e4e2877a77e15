/*
 * Keeps a 320 x 200 frame, a cursor and the current mode in file-level state, and routes console
 * output by that mode: glyphs go into the frame in mode 13h, text to the back end's host
 * otherwise. Drawing changes only memory until the frame is presented, by request, by a delay or
 * by a mode switch. The mode switch also closes a pass: it saves and holds the finished frame
 * before wiping it.
 */
#include "platform/vga.h"

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/process.h"
#include "platform/vgahost.h"

namespace platform {
namespace {

#include "font8x8.inc"  // const uint8_t kFont8x8[256 * 8], made at build time

uint8_t Frame[kVgaBytes];
uint8_t Mode = 3;
int CursorCol = 0, CursorRow = 0;  // zero-based; 40 x 25 in mode 13h
int SnapshotCount = 0;
std::string SnapshotFailure;
SnapshotWriter Snapshots = nullptr;
Rgb Palette[256];
bool PaletteMade = false;

VgaHost& Host() { return CurrentBackend().Vga(); }

// How long the last frame of a pass stays on the screen before the mode
// switch clears it, so the reader sees what was drawn.
constexpr unsigned kHoldMs = 1000;

void MakePalette() {
  static const uint8_t ega[16][3] = {
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  for (int i = 0; i < 16; ++i) Palette[i] = {ega[i][0], ega[i][1], ega[i][2]};
  static const uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) Palette[16 + i] = {grey[i], grey[i], grey[i]};
  // Three intensities, each with three saturations, each a circle of 24 hues
  // built from five levels: blue to magenta to red to yellow to green to cyan.
  static const uint8_t levels[3][3][5] = {
      {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63}},
      {{0, 7, 14, 21, 28}, {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28}},
      {{0, 4, 8, 12, 16}, {8, 10, 12, 14, 16}, {11, 12, 13, 15, 16}}};
  // The nine circles of 24 fill entries 32 to 247, and the last eight are black. Each run below
  // skips the corner the run before it ended on, and the final one stops at 1 because 0 would
  // repeat the first hue.
  int n = 32;
  for (int intensity = 0; intensity < 3; ++intensity) {
    for (int sat = 0; sat < 3; ++sat) {
      const uint8_t* l = levels[intensity][sat];
      auto put = [&](int r, int g, int b) { Palette[n++] = {l[r], l[g], l[b]}; };
      for (int r = 0; r <= 4; ++r) put(r, 0, 4);
      for (int b = 3; b >= 0; --b) put(4, 0, b);
      for (int g = 1; g <= 4; ++g) put(4, g, 0);
      for (int r = 3; r >= 0; --r) put(r, 4, 0);
      for (int b = 1; b <= 4; ++b) put(0, 4, b);
      for (int g = 3; g >= 1; --g) put(0, g, 4);
    }
  }
  while (n < 256) Palette[n++] = {0, 0, 0};
  PaletteMade = true;
}

void SnapshotIfAsked() {
  std::string_view dir = Setting("LINEDEMO_SNAPSHOT");
  if (dir.empty()) return;
  // The number goes up even when writing fails, so file names keep matching the passes.
  std::string path = std::string(dir) + "/pass" + std::to_string(++SnapshotCount) + ".png";
  bool written = Snapshots != nullptr && Snapshots(path.c_str(), Frame);
  if (!written && SnapshotFailure.empty()) SnapshotFailure = "cannot write " + path;
}

// Background pixels are written as 0, so a glyph replaces what its cell held. The cursor must lie
// within 40 x 25: column 2, row 1 starts at byte 8 * 320 + 16 = 2576.
void DrawGlyph(uint8_t ch) {
  const uint8_t* g = Font8x8() + ch * 8;
  int x0 = CursorCol * 8, y0 = CursorRow * 8;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      Frame[(y0 + row) * kVgaWidth + x0 + col] = (g[row] & (0x80 >> col)) ? 15 : 0;
}

void GraphicsLineFeed() {
  if (++CursorRow >= 25) {
    // The regions overlap, hence memmove. One text row is 8 pixel lines, 2,560 bytes; the freed
    // row at the bottom is blanked.
    std::memmove(Frame, Frame + 8 * kVgaWidth, kVgaBytes - 8 * kVgaWidth);
    std::memset(Frame + kVgaBytes - 8 * kVgaWidth, 0, 8 * kVgaWidth);
    CursorRow = 24;
  }
}

}  // namespace

std::string SnapshotSettingProblem() {
  std::string_view dir = Setting("LINEDEMO_SNAPSHOT");
  struct stat st;
  // The view is copied to a string because stat needs a terminating NUL.
  if (dir.empty() || (stat(std::string(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return {};
  return "LINEDEMO_SNAPSHOT=" + std::string(dir) + " is not understood: it takes a folder";
}

const Rgb* DefaultVgaPalette() {
  if (!PaletteMade) MakePalette();
  return Palette;
}

const uint8_t* Font8x8() { return kFont8x8; }

void SetVgaMode(uint8_t mode) {
  VgaHost& host = Host();
  // This must come before Mode and Frame change: the snapshot reads the old frame, and PresentVga
  // draws only while Mode is still 13h. Setting 13h again while in it also ends a pass.
  if (Mode == 0x13) {
    SnapshotIfAsked();
    if (host.ShowsFrames()) {
      PresentVga();
      host.Sleep(kHoldMs);
    }
  }
  // Any mode other than 13h is treated as text mode 3.
  Mode = mode == 0x13 ? 0x13 : 3;
  CursorCol = CursorRow = 0;
  std::memset(Frame, 0, sizeof Frame);
  host.ModeSet(Mode);
}

std::string_view SnapshotFault() { return SnapshotFailure; }
uint8_t* VgaFrameBuffer() { return Frame; }

void SetSnapshotWriter(SnapshotWriter writer) { Snapshots = writer; }

void ClearTextScreen() { Host().ClearText(); }

void SetConsoleCursor(int column, int row) {
  // In mode 13h the position is only stored for the next glyph, turned from 1-based to 0-based. It
  // is not clamped, so callers must stay within columns 1 to 40 and rows 1 to 25.
  if (Mode == 0x13) {
    CursorCol = column - 1;
    CursorRow = row - 1;
    return;
  }
  Host().TextCursor(column, row);
}

void ConsoleOut(std::string_view text) {
  if (Mode != 0x13) return Host().TextOut(text);
  for (char c : text) {
    // Where char is signed, codes from 128 up would be negative and index before the font; the
    // cast makes them 128 to 255.
    uint8_t ch = uint8_t(c);
    if (ch == '\n') {
      CursorCol = 0;
      GraphicsLineFeed();
    } else if (ch == '\r') {
      CursorCol = 0;
    } else {
      DrawGlyph(ch);
      // The wrap happens right after column 40 is drawn, so a glyph in the bottom right cell
      // scrolls at once, and a "\n" after exactly 40 characters leaves an empty row.
      if (++CursorCol >= 40) {
        CursorCol = 0;
        GraphicsLineFeed();
      }
    }
  }
}

bool ConsoleReadLine(char* buffer, int size) { return Host().ReadLine(buffer, size); }

void PresentVga() {
  if (Mode == 0x13) Host().ShowFrame(Frame);
}

void VgaDelay(unsigned ms) {
  PresentVga();
  Host().Sleep(ms);
}

}  // namespace platform
