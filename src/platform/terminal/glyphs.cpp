/*
 * Looks a byte up in the shared table after catching 0 and 255.
 */
#include "platform/terminal/glyphs.h"

#include "platform/cp437.h"

namespace platform::terminal {

char32_t ScreenGlyph(uint8_t ch) {
  if (ch == 0 || ch == 255) return U' ';
  return kCp437ToUnicode[ch];
}

}  // namespace platform::terminal
