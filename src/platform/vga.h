// The VGA's 320 x 200 256-colour mode (BIOS mode 13h) and the console a
// small DOS program writes to: standard output in text mode, the BIOS
// character output into the frame buffer in mode 13h.
//
// The back end's VGA host (backend.h) shows the frame buffer and the text
// console: in a terminal scaled to fit, two pixels a cell (half blocks).
// With LINEDEMO_SNAPSHOT=DIR each frame is also written as DIR/passN.png by
// the snapshot writer just before a mode switch clears it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int kVgaWidth = 320;
constexpr int kVgaHeight = 200;
constexpr int kVgaBytes = kVgaWidth * kVgaHeight;  // 64,000

struct Rgb {
  uint8_t R, G, B;  // 0..63, as the DAC holds them
};

// The default palette of mode 13h.
const Rgb* DefaultVgaPalette();
// The 8 x 8 character font, code page 437 order, one byte a row (bit 7 left).
const uint8_t* Font8x8();

// LINEDEMO_SNAPSHOT set to something other than a folder: the line that
// says so ("LINEDEMO_SNAPSHOT=x is not understood: it takes a folder"), to be
// reported before the screen is touched; "" when it is unset or a folder.
std::string SnapshotSettingProblem();

// Sets a BIOS video mode: 13h graphics (frame buffer cleared) or 3, the
// 80 x 25 colour text screen (cleared).
void SetVgaMode(uint8_t mode);
// Segment A000h: one palette index a pixel, 320 a row.
uint8_t* VgaFrameBuffer();

// The first snapshot that could not be written, as "cannot write PATH"
// (empty when none failed).  It is kept, not shown: a message written in
// graphics mode would be wiped by the next mode switch.
std::string_view SnapshotFault();

// The text console at the cursor.
void ClearTextScreen();
void SetConsoleCursor(int column, int row);  // 1-based
void ConsoleOut(std::string_view text);     // "\n" starts a new line
// Reads a line from standard input without its line end; false at end of input.
bool ConsoleReadLine(char* buffer, int size);

// Shows the frame buffer now (mode 13h, on a terminal).
void PresentVga();
// Waits ms milliseconds, showing the frame buffer first.
void VgaDelay(unsigned ms);

// What writes a snapshot of the frame buffer at path; true if it did.  The
// program that takes snapshots sets it (linedemo: vgapng.h); without one
// every snapshot fails as not written.
using SnapshotWriter = bool (*)(const char* path, const uint8_t* frame);
void SetSnapshotWriter(SnapshotWriter writer);

}  // namespace platform
