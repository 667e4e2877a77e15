// Placeholder until program markers land.
#include "launcher/markers.h"

namespace launcher {
bool IsMarkerLine(uint16_t) { return false; }
uint8_t MarkerLength(platform::TextRef) { return 0; }
}  // namespace launcher
