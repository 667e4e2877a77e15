// Code page 437: the PC's character set, as Unicode code points.
#pragma once

#include <cstdint>

namespace platform {

// The glyph the PC shows for each byte (1..31 and 127 as their symbols;
// 0 and 255 are blanks on the screen but keep their code points here).
extern const char32_t kCp437ToUnicode[256];

// The byte whose glyph is cp, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t cp);

}  // namespace platform
