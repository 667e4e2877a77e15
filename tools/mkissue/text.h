// UTF-8 and code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace mkissue {

using platform::AppendUtf8;

// One code point from s at i; i moves past it.  Returns -1 (and moves one
// byte) for a byte that does not begin a well-formed UTF-8 sequence.
int32_t NextCodePoint(std::string_view s, size_t& i);

// The code page 437 byte whose glyph is cp, or -1.
int Cp437FromUnicode(char32_t cp);
// The glyph of a code page 437 byte, as UTF-8.
std::string GlyphUtf8(uint8_t b);

// A byte as {xHH}.
std::string HexMarkup(uint8_t b);

// Code page 437 text shown as UTF-8 for people: control bytes as {xHH},
// "{" as "{{", the other bytes as their glyphs.
std::string Cp437ToDisplay(std::string_view text);

// UTF-8 text with its control characters (C0, DEL and C1) as \xHH or
// \u00HH, so that printing it cannot drive a terminal.
std::string EscapeControls(std::string_view text);

// One line on standard error, its control characters made visible: a
// message quotes the source, and the source's bytes must not drive the
// terminal.
void PrintMessage(const std::string& line);

}  // namespace mkissue
