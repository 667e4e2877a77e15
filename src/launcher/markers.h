// Program markers: lines that name a program the reader can start.
#pragma once

#include <cstdint>

#include "platform/shortstring.h"

namespace launcher {

bool IsMarkerLine(uint16_t line);
uint8_t MarkerLength(platform::TextRef text);

}  // namespace launcher
