/*
 * Draws a palette-indexed frame on a character terminal with ANSI escape sequences, and carries a
 * line-based console over standard input and output. Frames appear only after ModeSet has entered
 * mode 13h on a terminal; each one is then rebuilt whole, from window size through block colours
 * to a single string. Text goes through stdio while escapes go straight to the descriptor, so
 * stdio is flushed first to keep the two in order.
 */
#include "platform/terminal/vgaterminal.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/hostio.h"
#include "platform/vga.h"

namespace platform::terminal {
namespace {

bool OnTerminal() { return isatty(STDOUT_FILENO) != 0; }

void WriteAll(const std::string& s) {
  std::fflush(stdout);
  platform::WriteAll(STDOUT_FILENO, s.data(), s.size());
}

// Only write and _exit are called here because both may run inside a signal handler; stdio or
// std::string could find a lock or the heap half changed. The exit status follows the shell's
// convention: SIGINT (2) gives 130.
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
  // For example, palette entry (42, 21, 0) scales to (170, 85, 0), whose nearest levels have
  // indices 3, 1 and 0, so the result is 16 + 108 + 6 + 0 = 130.
  int cubeIndex = 16 + 36 * ri + 6 * gi + bi;
  long cubeErr = long(cube[ri] - r) * (cube[ri] - r) + long(cube[gi] - g) * (cube[gi] - g) +
                 long(cube[bi] - b) * (cube[bi] - b);
  int greyLevel = (r + g + b) / 3;
  int gIdx = greyLevel < 8 ? 0 : (greyLevel - 8) / 10;
  if (gIdx > 23) gIdx = 23;
  int gv = 8 + 10 * gIdx;
  long greyErr = long(gv - r) * (gv - r) + long(gv - g) * (gv - g) + long(gv - b) * (gv - b);
  // On equal error the cube wins, so pure black stays 16 and pure white 231.
  return greyErr < cubeErr ? 232 + gIdx : cubeIndex;
}

// The colour a terminal cell shows for a block of pixels: the most frequent
// non-black one, so that lines one pixel high survive the scaling.
int BlockColour(const uint8_t* frame, int x0, int x1, int y0, int y1) {
  // Index 0 is never counted, so one lit pixel outweighs any number of black ones; 0 comes back
  // only for a block that is all 0. On a tie, the colour that reached the count first stays.
  int counts[256] = {};
  int best = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      uint8_t p = frame[y * kVgaWidth + x];
      if (p != 0 && ++counts[p] > counts[best]) best = p;
    }
  return best;
}

class VgaOnTerminal final : public VgaHost {
 public:
  void ModeSet(uint8_t mode) override {
    if (!OnTerminal()) return;
    if (mode == 0x13) {
      // Handlers are installed only on entering graphics, not when 13h is set again, and they stay
      // in place after the return to text.
      if (!graphics_) {
        signal(SIGINT, RestoreTerminalOnSignal);
        signal(SIGTERM, RestoreTerminalOnSignal);
        signal(SIGHUP, RestoreTerminalOnSignal);
      }
      graphics_ = true;
      WriteAll("\x1b[?25l\x1b[0m\x1b[H\x1b[2J");
    } else {
      graphics_ = false;
      WriteAll("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
    }
  }

  void ShowFrame(const uint8_t* frame) override {
    if (!graphics_) return;
    // The size is asked for again on each frame, so a resized window is followed; 80 x 25 serves
    // when the terminal reports none.
    winsize ws{};
    int cols = 80, rows = 25;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols = ws.ws_col;
      rows = ws.ws_row;
    }
    // At most 320 columns and 100 rows, so that each half cell covers at least one pixel; an empty
    // block would come out black.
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
        // Each block ends where the next begins, so rounding leaves no gap or overlap. At 80 x 25,
        // a half cell covers 4 x 4 pixels.
        int x0 = cx * kVgaWidth / cols, x1 = (cx + 1) * kVgaWidth / cols;
        int yt0 = (2 * cy) * kVgaHeight / halves, yt1 = (2 * cy + 1) * kVgaHeight / halves;
        int yb1 = (2 * cy + 2) * kVgaHeight / halves;
        int fg = colour[BlockColour(frame, x0, x1, yt0, yt1)];
        int bg = colour[BlockColour(frame, x0, x1, yt1, yb1)];
        // A colour escape is sent only on a change. The remembered pair starts afresh on each row
        // because the row's end resets the attributes.
        if (fg != lastFg || bg != lastBg) {
          out += "\x1b[38;5;" + std::to_string(fg) + ";48;5;" + std::to_string(bg) + "m";
          lastFg = fg;
          lastBg = bg;
        }
        out += "\xe2\x96\x80";  // upper half block
      }
      out += "\x1b[0m";
      // No line break follows the last row, since it would scroll the picture up.
      if (cy + 1 < rows) out += "\r\n";
    }
    WriteAll(out);
  }

  // Standard output that is no terminal shows no frame.
  bool ShowsFrames() const override { return graphics_; }

  void Sleep(unsigned ms) override {
    timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // When a signal interrupts it, nanosleep stores the time left in t, so the loop sleeps just
    // the remainder.
    while (nanosleep(&t, &t) != 0) {
    }
  }

  void ClearText() override {
    std::fflush(stdout);
    if (OnTerminal()) WriteAll("\x1b[0m\x1b[H\x1b[2J");
  }

  void TextCursor(int column, int row) override {
    std::fflush(stdout);
    if (OnTerminal()) WriteAll("\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H");
  }

  void TextOut(std::string_view text) override {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }

  // The whole line is read; what does not fit the buffer is dropped.
  bool ReadLine(char* buffer, int size) override {
    int n = 0, c;
    bool any = false;
    while ((c = std::fgetc(stdin)) != EOF) {
      any = true;
      if (c == '\n') break;
      // One byte is kept for the terminator, so size must be at least 1.
      if (n < size - 1) buffer[n++] = char(c);
    }
    if (n > 0 && buffer[n - 1] == '\r') --n;
    buffer[n] = '\0';
    // An empty line still returns true, as does a last line without a line end; false means that
    // nothing at all was read.
    return any;
  }

 private:
  bool graphics_ = false;  // mode 13h on the terminal
};

}  // namespace

VgaHost& TerminalVga() {
  static VgaOnTerminal host;
  return host;
}

}  // namespace platform::terminal
