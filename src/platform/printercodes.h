// The two printer languages the reader prints in, and the sequences it
// sends in each, by what they do.  The printing writes them; the virtual
// printer's interpreters recognise the same ones.  A header alone with
// nothing below it, so the interpreters (which link nothing) can take it
// as the printing does.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {

enum class PrinterLanguage : uint8_t { Epson, Hp };  // ESC/P and PCL

// What a sequence does.  PageLength is sent with its number: after it for
// Epson (one byte), before its last letter for HP (decimal digits).
enum class PrinterCode : uint8_t { BoldOn, BoldOff, ItalicOn, ItalicOff, UnderlineOn, UnderlineOff, PageLength };
inline constexpr int kPrinterCodeCount = 7;

// By language, then by code.  The Epson underline switches end in the
// value 1 or 0, not a digit.
inline constexpr std::string_view kPrinterSequences[2][kPrinterCodeCount] = {
    {"\x1B" "E", "\x1B" "F", "\x1B" "4", "\x1B" "5", {"\x1B-\x01", 3}, {"\x1B-\x00", 3}, "\x1B" "C"},
    {"\x1B(s5B", "\x1B(s0B", "\x1B(s1S", "\x1B(s0S", "\x1B&dD", "\x1B&d@", "\x1B&lP"}};

constexpr std::string_view PrinterSequence(PrinterLanguage language, PrinterCode code) {
  return kPrinterSequences[int(language)][int(code)];
}

// The byte after ESC: the ESC/P command, or PCL's group character.
constexpr uint8_t CommandByte(PrinterLanguage language, PrinterCode code) {
  return uint8_t(PrinterSequence(language, code)[1]);
}
// PCL's group letter, and the letter that ends the value.
constexpr uint8_t PclGroup(PrinterCode code) { return uint8_t(PrinterSequence(PrinterLanguage::Hp, code)[2]); }
constexpr uint8_t PclLetter(PrinterCode code) { return uint8_t(PrinterSequence(PrinterLanguage::Hp, code).back()); }

}  // namespace platform
