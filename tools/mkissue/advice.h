// What to write for a character that code page 437 has no form for: the
// letter without its marks, a stand-in for a common symbol, or a byte.
#pragma once

#include <string>

namespace mkissue {

// Whether cp is an emoji (or another pictograph of the emoji blocks).
bool IsEmoji(char32_t cp);

// The text to suggest for cp (UTF-8 of code page 437 characters), or ""
// when there is none; with oneChar, only a single character.
std::string Suggestion(char32_t cp, bool oneChar);

// The end of the message for a character without a form, from ": ": the
// suggestion, and {xHH} for any byte.
std::string Advice(char32_t cp, bool oneChar);

}  // namespace mkissue
