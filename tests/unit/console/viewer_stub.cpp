// The prompts redraw the viewer's bars; here that is only counted.
#include "console_fixture.h"
#include "viewer/viewer.h"

int StatusLineRedraws = 0;

namespace reader {
void ShowStatusLine() { ++StatusLineRedraws; }
}  // namespace reader
