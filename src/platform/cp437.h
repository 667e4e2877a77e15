// Code page 437: the PC's character set, as Unicode code points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

// Bytes a printer prints, appended as UTF-8: 0 and 255 are blanks on paper.
inline void AppendPrinted(std::string& out, std::string_view bytes) {
  for (char c : bytes) {
    uint8_t b = uint8_t(c);
    AppendUtf8(out, b == 0 || b == 255 ? U' ' : kCp437ToUnicode[b]);
  }
}

// The length of the UTF-8 sequence that lead begins: 1 for ASCII, 2 to 4,
// or 0 for a byte that begins none (a continuation byte, C0, C1, F5..FF).
int Utf8Length(uint8_t lead);

// The character at s[i], moving i past it; -1 for a malformed sequence (a
// bad lead byte, cut short, a bad continuation byte, overlong, a surrogate,
// beyond U+10FFFF), moving i past its first byte only.
int32_t DecodeUtf8(std::string_view s, size_t& i);

// ASCII a-z folded to A-Z; every other byte unchanged.
constexpr uint8_t AsciiUpper(uint8_t c) { return c >= 'a' && c <= 'z' ? uint8_t(c - 32) : c; }

}  // namespace platform
