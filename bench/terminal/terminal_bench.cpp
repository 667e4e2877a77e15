// Bytes the terminal display sends: the back end runs in a child process on
// a pseudo-terminal of 80 x 25 (xterm-256color) and the parent counts what
// arrives at the other end for each kind of screen change.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/display.h"
#include "platform/process.h"

namespace {

// Written after each presentation so the parent knows where it ends.
const char kMark[] = "\x1b_done\x1b\\";

uint8_t* Screen() { return platform::ScreenMemory(0xB800); }

// A row of text like a document line: words of random letters, different
// for every seed.
void WriteRow(int row, int seed, uint8_t attr) {
  uint32_t x = uint32_t(seed) * 2654435761u + 12345u;
  uint8_t* cell = Screen() + row * 160;
  int word = 0;
  for (int c = 0; c < 80; ++c) {
    x = x * 1103515245u + 12345u;
    char ch;
    if (c < 2 || c > 75) {
      ch = ' ';
    } else if (word == 0) {
      ch = ' ';
      word = 2 + int((x >> 16) % 8);
    } else {
      ch = char('a' + (x >> 16) % 26);
      --word;
    }
    cell[2 * c] = uint8_t(ch);
    cell[2 * c + 1] = attr;
  }
}

void DrawPage(int first) {
  WriteRow(0, 9000 + first, 0x70);
  for (int r = 1; r < 24; ++r) WriteRow(r, first + r, 0x1E);
  WriteRow(24, 9500 + first, 0x70);
}

void Present() {
  platform::CurrentDisplay()->Present(platform::CurrentView());
  write(STDOUT_FILENO, kMark, sizeof kMark - 1);
}

// The child: the terminal display on the pty, changing the screen on command.
[[noreturn]] void Child(int commands) {
  setenv("TERM", "xterm-256color", 1);
  setenv("READER_ROWS", "25", 1);
  char arg0[] = "terminal_bench";
  char* argv[] = {arg0, nullptr};
  platform::StartProgram(1, argv);
  platform::InstallBackend(platform::MakeBackend());
  platform::CurrentBackend().StartDisplay();
  platform::Regs r;
  r.ax = 0x1003;
  Int10(r);
  int page = 0, next = 100;
  DrawPage(page);
  Present();
  char cmd;
  while (read(commands, &cmd, 1) == 1) {
    if (cmd == 'F') {
      page = page ? 0 : 1000;  // every row different
      DrawPage(page);
    } else if (cmd == 'R') {
      WriteRow(12, ++next, 0x1E);
    } else if (cmd == 'S') {
      // The text window, rows 2-24, up by one; a new bottom row.
      platform::Regs s;
      s.ax = 0x0601;
      s.bx = 0x1E00;
      s.cx = 0x0100;
      s.dx = 0x174F;
      Int10(s);
      WriteRow(23, ++next, 0x1E);
    }
    Present();
  }
  platform::Halt(0);
}

struct Pty {
  pid_t Pid = -1;
  int Master = -1, Commands = -1;

  Pty() {
    int p[2];
    if (pipe(p) != 0) return;
    struct winsize ws {};
    ws.ws_row = 25;
    ws.ws_col = 80;
    Pid = forkpty(&Master, nullptr, nullptr, &ws);
    if (Pid == 0) {
      close(p[1]);
      Child(p[0]);
    }
    close(p[0]);
    Commands = p[1];
    ReadToMark();  // the first full screen
  }
  ~Pty() {
    close(Commands);
    std::string rest;
    char buf[4096];
    while (read(Master, buf, sizeof buf) > 0) {
    }
    int status;
    waitpid(Pid, &status, 0);
    close(Master);
  }

  size_t ReadToMark() {
    std::string got;
    char buf[65536];
    while (got.find(kMark) == std::string::npos) {
      struct pollfd pfd {Master, POLLIN, 0};
      if (poll(&pfd, 1, 5000) <= 0) break;
      ssize_t n = read(Master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, size_t(n));
    }
    size_t at = got.find(kMark);
    return at == std::string::npos ? got.size() : at;
  }

  size_t Change(char cmd) {
    write(Commands, &cmd, 1);
    return ReadToMark();
  }
};

void Measure(benchmark::State& state, char cmd) {
  Pty pty;
  size_t total = 0;
  for (auto _ : state) total += pty.Change(cmd);
  state.counters["bytes"] = benchmark::Counter(double(total) / double(state.iterations()));
}

void BM_FullScreenChange(benchmark::State& state) { Measure(state, 'F'); }
void BM_OneRowChanged(benchmark::State& state) { Measure(state, 'R'); }
void BM_TextWindowScrolledOneRow(benchmark::State& state) { Measure(state, 'S'); }
// A presentation with nothing changed, as at every key poll.
void BM_NothingChanged(benchmark::State& state) { Measure(state, 'N'); }

BENCHMARK(BM_FullScreenChange)->Iterations(50);
BENCHMARK(BM_OneRowChanged)->Iterations(50);
BENCHMARK(BM_TextWindowScrolledOneRow)->Iterations(50);
BENCHMARK(BM_NothingChanged)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
