// The characters of screen memory as the terminal shows them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::terminal {

// The Unicode glyph the PC shows for a code page 437 byte; 0 and 255 are
// blank cells on the PC, so they show as spaces.
char32_t ScreenGlyph(uint8_t ch);

}  // namespace platform::terminal
