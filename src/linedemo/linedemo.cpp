/*
 * Times two ways of drawing horizontal lines and prints the results for comparison. RunDemo drives
 * it all: ConvertAnswer turns the typed count into a number, RunPass draws that many random lines
 * with the routine it is given, and TicksToSeconds scales the measured ticks. Both passes draw
 * from one shared random state that runs on from the first pass into the second, so they get
 * different lines.
 */
#include "linedemo/linedemo.h"

#include <cstdio>

#include "platform/timer.h"
#include "platform/vga.h"

namespace linedemo {
namespace {

uint32_t RandomState = 1;

void Print(const char* text) { platform::ConsoleOut(text); }

void PrintNumbers(const char* format, long a, long b = 0) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  platform::ConsoleOut(buffer);
}

struct Line {
  double First, Last, Row;
  uint8_t Colour;
};

// The order of the four draws decides which random value lands where, so reordering them changes
// the picture.
Line NextLine() {
  Line l;
  l.First = NextRandom() % 320;
  l.Last = NextRandom() % 320;
  l.Row = NextRandom() % 200;
  l.Colour = uint8_t(NextRandom() % 256);
  return l;
}

// One timed pass: the label, the pause, then the lines between two readings.
int32_t RunPass(const char* label, int32_t lines, void (*draw)(double, double, double, uint8_t)) {
  EnterGraphicsMode();
  platform::SetConsoleCursor(18, 13);
  Print(label);
  Print("\n");
  // The pause ends before the first clock reading, so it is not part of the measured time.
  platform::VgaDelay(1500);
  uint32_t start = platform::BiosTicks();
  for (int32_t i = 0; i < lines; ++i) {
    Line l = NextLine();
    // The drawing loops run while x <= last, so ends in the wrong order would draw nothing.
    if (l.First > l.Last) SwapEnds(l.First, l.Last);
    draw(l.First, l.Last, l.Row, l.Colour);
  }
  uint32_t end = platform::BiosTicks();
  return TicksBetween(start, end);
}

}  // namespace

int32_t ConvertAnswer(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  // One sign at most is taken: "-+5" stops at the plus and gives 0.
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint32_t value = 0;  // wraps as the signed 32-bit arithmetic does
  while (*p >= '0' && *p <= '9') value = value * 10u + uint32_t(*p++ - '0');
  if (negative) value = 0u - value;
  return int32_t(value);
}

void ResetRandom() { RandomState = 1; }

int NextRandom() {
  RandomState = RandomState * 22695477u + 1u;
  // From state 1 the next state is 22695478, and its upper bits give 346 as the first value.
  return int((RandomState >> 16) & 0x7FFF);
}

void SwapEnds(double& first, double& last) {
  double t = first;
  first = last;
  last = t;
}

void EnterGraphicsMode() { platform::SetVgaMode(0x13); }
void LeaveGraphicsMode() { platform::SetVgaMode(0x03); }

int32_t TicksBetween(uint32_t start, uint32_t end) {
  if (end >= start) return int32_t(end - start);
  // The count restarted at midnight: a start 100 ticks before it and an end 50 ticks after give
  // 150.
  return int32_t(end + platform::kTicksPerDay - start);
}

// 91 ticks make 5 seconds, and the 9 adds about half a second for rounding: 9 ticks give 0, 10
// give 1.
int32_t TicksToSeconds(int32_t ticks) { return (ticks + 9) * 5 / 91; }

int RunDemo() {
  platform::ClearTextScreen();
  Print("*** HORIZONTAL LINE DRAWING DEMO ***\n\n");
  Print("Suggestions for number of lines:\n\n");
  Print("486/50:  25000\n");
  Print("486/33:  10000\n");
  Print("486/25:   5000\n");
  Print("386/40:    500\n");
  Print("386/33:    200\n");
  Print("lower :    100\n\n");
  Print("Enter number of lines to draw: ");

  char answer[80];
  // A failed read becomes an empty answer, which converts to 0 and is refused below.
  if (!platform::ConsoleReadLine(answer, sizeof answer)) answer[0] = '\0';
  int32_t linesToDraw = ConvertAnswer(answer);
  if (linesToDraw <= 0) {
    Print("That's not a valid number!");
    return 1;
  }

  int32_t slow = RunPass("\"Slow\"", linesToDraw, SlowHLine);
  int32_t fast = RunPass("\"Fast\"", linesToDraw, FastHLine);
  LeaveGraphicsMode();

  PrintNumbers("\n\nTimes for %ld lines:\n", linesToDraw);
  PrintNumbers("\nSLOW:  Took %ld clock cycles (about %ld seconds)\n", slow, TicksToSeconds(slow));
  PrintNumbers("\nFAST:  Took %ld clock cycles (about %ld seconds)\n", fast, TicksToSeconds(fast));
  int32_t saving = slow - fast;
  PrintNumbers("\nSAVING: FAST was %ld clock cycles (about %ld seconds) faster!\n\n", saving,
               TicksToSeconds(saving));
  return 0;
}

}  // namespace linedemo
