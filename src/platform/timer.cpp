/*
 * Turns the local time of day, or a fixed time set in its place, into a BIOS tick count.
 */
#include "platform/timer.h"

#include <time.h>

namespace platform {
namespace {

double FixedTime = -1;

double SecondsSinceMidnight() {
  if (FixedTime >= 0) return FixedTime;
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  time_t t = now.tv_sec;
  localtime_r(&t, &local);
  return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + now.tv_nsec / 1e9;
}

}  // namespace

uint32_t BiosTicks() {
  double ticks = SecondsSinceMidnight() * 1193182.0 / 65536.0;
  uint32_t t = uint32_t(ticks);
  // Just before midnight the product reaches 1,573,042, so it is held at 1,573,039.
  return t >= kTicksPerDay ? kTicksPerDay - 1 : t;
}

void SetTimeOfDay(double secondsSinceMidnight) { FixedTime = secondsSinceMidnight; }

}  // namespace platform
