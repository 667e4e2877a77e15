#include "platform/vga.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/hostio.h"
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
bool TerminalGraphics = false;
Rgb Palette[256];
bool PaletteMade = false;
VgaHost* Host = nullptr;

// How long the last frame of a pass stays on the terminal before the mode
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

bool OnTerminal() { return isatty(STDOUT_FILENO) != 0; }

void WriteAll(const std::string& s) {
  std::fflush(stdout);
  platform::WriteAll(STDOUT_FILENO, s.data(), s.size());
}

void RestoreTerminalOnSignal(int sig) {
  static const char reset[] = "\x1b[0m\x1b[?25h\x1b[H\x1b[2J";
  ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
  (void)ignored;
  _exit(128 + sig);
}

// Nearest colour of the terminal's 256: the 6 x 6 x 6 cube or the grey ramp.
int TerminalColour(const Rgb& c) {
  auto to8 = [](int v) { return v * 255 / 63; };
  int r = to8(c.R), g = to8(c.G), b = to8(c.B);
  static const int cube[6] = {0, 95, 135, 175, 215, 255};
  auto nearest = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(cube[i] - v) < std::abs(cube[best] - v)) best = i;
    return best;
  };
  int ri = nearest(r), gi = nearest(g), bi = nearest(b);
  int cubeIndex = 16 + 36 * ri + 6 * gi + bi;
  long cubeErr = long(cube[ri] - r) * (cube[ri] - r) + long(cube[gi] - g) * (cube[gi] - g) +
                 long(cube[bi] - b) * (cube[bi] - b);
  int greyLevel = (r + g + b) / 3;
  int gIdx = greyLevel < 8 ? 0 : (greyLevel - 8) / 10;
  if (gIdx > 23) gIdx = 23;
  int gv = 8 + 10 * gIdx;
  long greyErr = long(gv - r) * (gv - r) + long(gv - g) * (gv - g) + long(gv - b) * (gv - b);
  return greyErr < cubeErr ? 232 + gIdx : cubeIndex;
}

// The colour a terminal cell shows for a block of pixels: the most frequent
// non-black one, so that lines one pixel high survive the scaling.
int BlockColour(int x0, int x1, int y0, int y1) {
  int counts[256] = {};
  int best = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t p = Frame[y * kVgaWidth + x];
      if (p != 0 && ++counts[p] > counts[best]) best = p;
    }
  return best;
}

void SnapshotIfAsked() {
  std::string_view dir = Setting("LINEDEMO_SNAPSHOT");
  if (dir.empty()) return;
  std::string path = std::string(dir) + "/pass" + std::to_string(++SnapshotCount) + ".png";
  if (!WriteVgaPng(path.c_str(), Frame) && SnapshotFailure.empty()) SnapshotFailure = "cannot write " + path;
}

void SleepMs(unsigned ms) {
  timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

void DrawGlyph(uint8_t ch) {
  const uint8_t* g = Font8x8() + ch * 8;
  int x0 = CursorCol * 8, y0 = CursorRow * 8;
  for (int row = 0; row < 8; ++row)
    for (int col = 0; col < 8; ++col)
      Frame[(y0 + row) * kVgaWidth + x0 + col] = (g[row] & (0x80 >> col)) ? 15 : 0;
}

void GraphicsLineFeed() {
  if (++CursorRow >= 25) {
    std::memmove(Frame, Frame + 8 * kVgaWidth, kVgaBytes - 8 * kVgaWidth);
    std::memset(Frame + kVgaBytes - 8 * kVgaWidth, 0, 8 * kVgaWidth);
    CursorRow = 24;
  }
}

}  // namespace

std::string SnapshotSettingProblem() {
  std::string_view dir = Setting("LINEDEMO_SNAPSHOT");
  struct stat st;
  if (dir.empty() || (stat(std::string(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode))) return {};
  return "LINEDEMO_SNAPSHOT=" + std::string(dir) + " is not understood: it takes a folder";
}

const Rgb* DefaultVgaPalette() {
  if (!PaletteMade) MakePalette();
  return Palette;
}

const uint8_t* Font8x8() { return kFont8x8; }

void SetVgaMode(uint8_t mode) {
  if (Mode == 0x13) {
    SnapshotIfAsked();
    if (TerminalGraphics || Host) {
      PresentVga();
      if (Host)
        Host->Sleep(kHoldMs);
      else
        SleepMs(kHoldMs);
    }
  }
  Mode = mode == 0x13 ? 0x13 : 3;
  CursorCol = CursorRow = 0;
  std::memset(Frame, 0, sizeof Frame);
  if (Host) return Host->ModeSet(Mode);
  if (!OnTerminal()) return;
  if (Mode == 0x13) {
    if (!TerminalGraphics) {
      signal(SIGINT, RestoreTerminalOnSignal);
      signal(SIGTERM, RestoreTerminalOnSignal);
      signal(SIGHUP, RestoreTerminalOnSignal);
    }
    TerminalGraphics = true;
    WriteAll("\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
  } else {
    TerminalGraphics = false;
    WriteAll("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
  }
}

std::string_view SnapshotFault() { return SnapshotFailure; }
uint8_t* VgaFrameBuffer() { return Frame; }

void SetVgaHost(VgaHost* host) { Host = host; }

void ClearTextScreen() {
  if (Host) return Host->ClearText();
  std::fflush(stdout);
  if (OnTerminal()) WriteAll("\x1b[0m\x1b[H\x1b[2J");
}

void SetConsoleCursor(int column, int row) {
  if (Mode == 0x13) {
    CursorCol = column - 1;
    CursorRow = row - 1;
    return;
  }
  if (Host) return Host->TextCursor(column, row);
  std::fflush(stdout);
  if (OnTerminal()) WriteAll("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
}

void ConsoleOut(std::string_view text) {
  if (Mode != 0x13 && Host) return Host->TextOut(text);
  if (Mode != 0x13) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    return;
  }
  for (char c : text) {
    uint8_t ch = uint8_t(c);
    if (ch == '\n') {
      CursorCol = 0;
      GraphicsLineFeed();
    } else if (ch == '\r') {
      CursorCol = 0;
    } else {
      DrawGlyph(ch);
      if (++CursorCol >= 40) {
        CursorCol = 0;
        GraphicsLineFeed();
      }
    }
  }
}

bool ConsoleReadLine(char* buffer, int size) {
  if (Host) return Host->ReadLine(buffer, size);
  // The whole line is read; what does not fit the buffer is dropped.
  int n = 0, c;
  bool any = false;
  while ((c = std::fgetc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (n < size - 1) buffer[n++] = char(c);
  }
  if (n > 0 && buffer[n - 1] == '\r') --n;
  buffer[n] = '\0';
  return any;
}

void PresentVga() {
  if (Host) {
    if (Mode == 0x13) Host->ShowFrame(Frame);
    return;
  }
  if (Mode != 0x13 || !TerminalGraphics) return;
  winsize ws{};
  int cols = 80, rows = 25;
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  }
  if (cols > kVgaWidth) cols = kVgaWidth;
  if (rows > kVgaHeight / 2) rows = kVgaHeight / 2;
  int colour[256];
  const Rgb* pal = DefaultVgaPalette();
  for (int i = 0; i < 256; ++i) colour[i] = TerminalColour(pal[i]);
  std::string out = "\x1b[H";
  int halves = rows * 2;
  for (int cy = 0; cy < rows; ++cy) {
    int lastFg = -1, lastBg = -1;
    for (int cx = 0; cx < cols; ++cx) {
      int x0 = cx * kVgaWidth / cols, x1 = (cx + 1) * kVgaWidth / cols;
      int yt0 = (2 * cy) * kVgaHeight / halves, yt1 = (2 * cy + 1) * kVgaHeight / halves;
      int yb1 = (2 * cy + 2) * kVgaHeight / halves;
      int fg = colour[BlockColour(x0, x1, yt0, yt1)];
      int bg = colour[BlockColour(x0, x1, yt1, yb1)];
      if (fg != lastFg || bg != lastBg) {
        out += "\x1b[38;5;" + std::to_string(fg) + ";48;5;" + std::to_string(bg) + "m";
        lastFg = fg;
        lastBg = bg;
      }
      out += "\xe2\x96\x80";  // upper half block
    }
    out += "\x1b[0m";
    if (cy + 1 < rows) out += "\r\n";
  }
  WriteAll(out);
}

void VgaDelay(unsigned ms) {
  PresentVga();
  if (Host) return Host->Sleep(ms);
  SleepMs(ms);
}

}  // namespace platform
