// The parts of output that file output and printing share: the range
// question, the line as sent, and the bottom-row dialogues.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "platform/shortstring.h"

namespace output {

enum class PrinterKind : uint8_t { Epson, Hp };

struct OutputState {
  // OutputRange
  uint16_t FirstLine;
  uint16_t LastLine;
  platform::String80 OutputFileName;
  bool AltLineChars;
  bool ContinueAnswer;
  // The print in progress.
  PrinterKind Kind;
  platform::ShortString<7> PrinterCodes[7];  // bold on/off, italic on/off, underline on/off, page length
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

// The printer's sequences for the kind; the page-length one without its
// number ("ESC & l P" for HP, "ESC C" for Epson).
void FillPrinterCodes(PrinterKind kind);
// The page-length sequence for n lines.
platform::ShortString<8> PageLengthCode(int16_t n);

}  // namespace output
