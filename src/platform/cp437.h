// Code page 437: the PC's character set, as Unicode code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// The glyph the PC shows for each byte (1..31 and 127 as their symbols;
// 0 and 255 are blanks on the screen but keep their code points here).
extern const char32_t kCp437ToUnicode[256];

// The byte whose glyph is cp, or -1 when code page 437 has none.
int UnicodeToCp437(char32_t cp);

// cp as UTF-8: written to out (room for 4 bytes), returning the length; or
// appended to a string.
size_t EncodeUtf8(char32_t cp, char* out);
void AppendUtf8(std::string& out, char32_t cp);

// ASCII a-z folded to A-Z; every other byte unchanged.
constexpr uint8_t AsciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

}  // namespace platform
