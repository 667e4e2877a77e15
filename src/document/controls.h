// The bytes of a stored line that are not characters.
#pragma once

#include <cstdint>

namespace document {

constexpr uint8_t kLineEnd = 13;
constexpr uint8_t kTab = 9;               // eight blanks, always eight
constexpr uint8_t kFormFeed = 12;         // a blank on the screen, kept for output
constexpr uint8_t kPageMark = 126;        // "~": no column on the screen, a page break in print
constexpr uint8_t kLiteralMark = 1;       // first byte: no phrase codes in this line
constexpr uint8_t kPictureAttrRuns = 27;  // first byte: a picture line of runs with attributes
constexpr uint8_t kPictureRuns = 0;       // first byte: a picture line of runs in NormalAttr
constexpr uint8_t kFirstPhraseCode = 127; // codes 127..254 stand for phrase table entries
constexpr uint8_t kLastPhraseCode = 254;
constexpr int kMaxPhraseLength = 6;

// Emphasis codes, each pair on and off.
constexpr uint8_t kBoldOn = 6, kBoldOff = 5;
constexpr uint8_t kItalicOn = 16, kItalicOff = 17;
constexpr uint8_t kUnderlineOn = 3, kUnderlineOff = 4;

}  // namespace document
