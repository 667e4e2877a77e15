// The browser's key events as PC keys, through the shared table (pckeys.h).
#pragma once

#include <string_view>

#include "platform/pckeys.h"

namespace platform::web {

// key and code are KeyboardEvent.key and .code; mods the modifier bits of
// pckeys.h.  None for keys of no PC key (a modifier alone, dead keys).
PcKey KeyOfEvent(std::string_view key, std::string_view code, int mods);

}  // namespace platform::web
