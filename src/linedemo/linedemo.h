// The horizontal line drawing demo: a slow and a fast way of drawing the same
// kind of lines in the 320 x 200 256-colour mode, timed with the BIOS ticks.
#pragma once

#include <cstdint>

namespace linedemo {

// The answer to the prompt as a number: leading white space, one sign, then
// decimal digits up to the first other character, in signed 32-bit
// arithmetic; no digits gives 0.
int32_t ConvertAnswer(const char* text);

// The run time's generator: state starting at 1, state * 22695477 + 1, the
// value bits 16 to 30.
void ResetRandom();
int NextRandom();

void SlowHLine(double firstColumn, double lastColumn, double row, uint8_t colour);
void FastHLine(double firstColumn, double lastColumn, double row, uint8_t colour);
void SwapEnds(double& first, double& last);

void EnterGraphicsMode();
void LeaveGraphicsMode();

// Ticks from start to end of a pass, across midnight too.
int32_t TicksBetween(uint32_t start, uint32_t end);
// Ticks as rough seconds: (ticks + 9) * 5 / 91, truncating toward zero.
int32_t TicksToSeconds(int32_t ticks);

// The whole program; returns its exit code.
int RunDemo();

}  // namespace linedemo
