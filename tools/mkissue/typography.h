// Stand-ins for typographic characters that code page 437 lacks: what a
// word processor pastes (curly quotes, dashes, the euro sign) becomes the
// plain characters a typist would have used.
#pragma once

#include <string_view>

namespace mkissue {

// The ASCII text that stands for cp, or nullptr when there is none.
const char* StandIn(char32_t cp);

}  // namespace mkissue
