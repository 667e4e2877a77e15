// The parts of output that file output and printing share: the range
// question, the line as sent, and the bottom-row dialogues.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/printercodes.h"
#include "platform/shortstring.h"

namespace output {

using platform::PrinterCode;
using platform::PrinterLanguage;

// The sequences of the print in progress, by what they do.
struct PrinterCodeSet {
  platform::ShortString<7> Codes[platform::kPrinterCodeCount];
  platform::ShortString<7>& operator[](PrinterCode c) { return Codes[int(c)]; }
  const platform::ShortString<7>& operator[](PrinterCode c) const { return Codes[int(c)]; }
};

struct OutputState {
  // OutputRange
  uint16_t FirstLine;
  uint16_t LastLine;
  platform::String80 OutputFileName;
  bool AltLineChars;
  bool ContinueAnswer;
  // The print in progress.
  PrinterLanguage Kind;
  PrinterCodeSet PrinterCodes;
  int16_t PageLength;
  bool PauseEachPage;
  uint16_t PageNumber;
  uint16_t BodyLines;
};
extern platform::ImageVar<OutputState> Output;

// Asks whole / section / screen; sets the range; PromptEndKey 27 on Esc.
void ChooseOutputRange();
// The line as sent (margin and text with every byte kept, cut to 255);
// false when it is left out.
bool ComposeOutputLine(uint16_t line, platform::String255& text);
void AskYesNo(platform::TextRef question, bool& answer);
void ShowErrorWaitEsc(platform::TextRef message);

// The printer's sequences for the language; the page-length one without
// its number ("ESC & l P" for HP, "ESC C" for Epson).
void FillPrinterCodes(PrinterLanguage kind);
// The page-length sequence for n lines.
platform::ShortString<8> PageLengthCode(int16_t n);

}  // namespace output
