// The BIOS timer: ticks since midnight at 1,193,182 / 65,536 a second.
#pragma once

#include <cstdint>

namespace platform {

constexpr uint32_t kTicksPerDay = 1573040;

uint32_t BiosTicks();

// Tests: the time of day, in seconds since midnight, that the next readings use
// (a negative value returns to the real clock).
void SetTimeOfDay(double secondsSinceMidnight);

}  // namespace platform
