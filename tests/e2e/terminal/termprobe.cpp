// A small program on the terminal display: shows every character and every
// attribute, reports the keys it reads, and ends in the ways a program can.
//
//   termprobe [code]   F12 ends with exit code <code> (default 0);
//                      Ctrl+C ends with "^C" and 255;
//                      F11 runs a child program in between ("echo CHILD-SAID-HELLO");
//                      h hides the cursor or shows it again.
// TERMPROBE_PID=file   writes the process id there.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/display.h"
#include "platform/process.h"

using namespace platform;

namespace {

uint8_t* Screen() { return ScreenMemory(0xB800); }

void Put(int row, int column, const char* text, uint8_t attr) {
  uint8_t* cell = Screen() + (row * kScreenColumns + column) * 2;
  for (; *text; ++text, cell += 2) {
    cell[0] = uint8_t(*text);
    cell[1] = attr;
  }
}

void SetCursor(int row, int column) {
  Regs r;
  r.ax = 0x0200;
  r.set_dh(uint8_t(row));
  r.set_dl(uint8_t(column));
  Int10(r);
}

void ClearScreen() {
  uint8_t* s = Screen();
  for (int i = 0; i < kScreenColumns * kMaxScreenRows; ++i) {
    s[2 * i] = ' ';
    s[2 * i + 1] = 0x07;
  }
}

void DrawTables() {
  ClearScreen();
  Put(0, 0, "TERMPROBE", 0x07);
  Put(0, 70, "END-OF-ROW", 0x07);
  // Every character, 64 a row, on rows 2-5.
  for (int i = 0; i < 256; ++i) {
    uint8_t* cell = Screen() + ((1 + i / 64) * kScreenColumns + i % 64) * 2;
    cell[0] = uint8_t(i);
    cell[1] = 0x07;
  }
  // Every attribute, 16 a row, on rows 6-21.
  for (int a = 0; a < 256; ++a) {
    uint8_t* cell = Screen() + ((5 + a / 16) * kScreenColumns + a % 16) * 2;
    cell[0] = 'x';
    cell[1] = uint8_t(a);
  }
}

}  // namespace

int main(int argc, char** argv) {
  StartProgram(argc, argv);
  int code = argc > 1 ? std::atoi(argv[1]) : 0;
  InstallBackend(MakeBackend());
  CurrentBackend().StartDisplay();
  if (const char* pidFile = std::getenv("TERMPROBE_PID")) {
    if (FILE* f = std::fopen(pidFile, "w")) {
      std::fprintf(f, "%d\n", int(getpid()));
      std::fclose(f);
    }
  }
  Regs r;
  r.ax = 0x1003;  // attribute bit 7: bright background
  r.bx = 0;
  Int10(r);
  DrawTables();
  SetCursor(23, 0);

  char history[kScreenColumns + 1] = "";
  for (int count = 1;; ++count) {
    r = Regs();
    Int16(r);
    if (TakeCtrlBreak()) {
      VideoView v = CurrentView();
      Put(v.CursorRow, v.CursorColumn, "^C", 0x07);
      SetCursor(v.CursorRow + 1, 0);
      Halt(255);
    }
    uint8_t ch = r.al(), scan = r.ah();
    if (ch == 0 && scan == 0x86) {  // F12: the program's ordinary end
      ClearScreen();
      SetCursor(0, 0);
      Halt(code);
    }
    if (ch == 'h') {  // the cursor hidden, or shown again
      VideoView v = CurrentView();
      Regs c;
      c.ax = 0x0100;
      c.cx = v.CursorVisible ? 0x0E00 : 0x0607;
      Int10(c);
    }
    if (ch == 0 && scan == 0x85) {  // F11: a child program runs
      SetCursor(8, 30);  // the child writes from here
      CurrentDisplay()->Suspend();
      std::system("echo CHILD-SAID-HELLO; stty -a | grep -q ' icanon' && stty -a | grep -q ' echo ' && echo CHILD-HAS-COOKED-TTY");
      CurrentDisplay()->Resume();
      SetCursor(23, 0);
      Put(20, 40, "BACK-FROM-CHILD", 0x1F);
    }
    char entry[8];
    std::snprintf(entry, sizeof entry, "%02X %02X ", scan, ch);
    size_t len = std::strlen(history);
    if (len + 6 > 78) std::memmove(history, history + 6, (len -= 6) + 1);
    std::strcat(history, entry);
    char line[2 * kScreenColumns];
    std::snprintf(line, sizeof line, "#%d %-*s", count, kScreenColumns - 8, "");
    line[kScreenColumns] = 0;
    Put(21, 0, line, 0x07);
    std::snprintf(line, sizeof line, "%-*s", kScreenColumns, history);
    line[kScreenColumns] = 0;
    Put(22, 0, line, 0x07);
  }
}
