/*
 * Asks the user what to output and prepares the text and printer codes for it, around one shared
 * OutputState. InitPrinterChannel places that state, so it has to run before the range question
 * and the code table fill it. The dialogues write over the bottom row and redraw the status line
 * before they return.
 */
#include "output/scope.h"

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/decoder.h"
#include "document/image.h"
#include "output/output.h"
#include "platform/keycodes.h"
#include "platform/printer.h"
#include "search/search.h"
#include "viewer/viewer.h"

namespace output {

platform::ImageVar<OutputState> Output;

namespace {

using platform::kEnter;
using platform::kEsc;

using console::BottomRow;

// The bottom row ends at column 80; what would lie beyond it is never seen.
void WriteBottom(uint8_t attr, platform::String255 text) {
  text.Cut(80);
  console::MessageAtBottom(attr, text);
}

}  // namespace

void InitPrinterChannel() {
  Output.Place();
  Output->ContinueAnswer = true;
  platform::OpenPrinterChannel();
}

// Esc leaves the old range in place and is reported through PromptEndKey alone, so a caller has to
// look there before using the lines.
void ChooseOutputRange() {
  OutputState& o = *Output;
  uint8_t prompt = console::Scheme->PromptAttr;
  // The whole row is the question's: the status line does not show past it.
  console::MessageAtBottom(prompt, console::CharString(' ', 80));
  console::AskAtBottom(prompt, " <W>hole manuscript, <S>ection only, or s<C>reen only ? (or Esc) S ", 2);
  static const uint8_t kAnswers[] = {kEnter, kEsc, 'W', 'S', 'C'};
  uint8_t choice = console::WaitForAnswer({kAnswers, int(sizeof kAnswers)});
  if (choice == kEnter) choice = 'S';
  console::Keyboard->PromptEndKey = choice == kEsc ? kEsc : 0;
  console::HideCursor();
  const document::DocumentHeader& h = document::Header();
  // In a manuscript without sections S, and so Enter too, means the whole of it.
  if (h.SectionStartCount == 0 && choice == 'S') choice = 'W';
  switch (choice) {
    case 'W':
      o.FirstLine = 1;
      o.LastLine = h.LineCount();
      break;
    case 'S':
      o.FirstLine = search::SectionFirstLine();
      o.LastLine = search::SectionLastLine();
      break;
    case 'C': {
      uint16_t top = viewer::Viewer->TopLine;
      uint32_t last = uint32_t(top) + console::Video->ScreenRows - 3;
      o.FirstLine = top;
      o.LastLine = uint16_t(last > h.LineCount() ? h.LineCount() : last);
      break;
    }
    default:
      break;
  }
  console::Video->CurrentAttr = console::Scheme->NormalAttr;
  viewer::ShowStatusLine();
}

bool ComposeOutputLine(uint16_t line, platform::String255& text) {
  platform::String255 decoded = document::LineText(line, true);
  // A left-out line returns before text is touched, so the caller's old text stays.
  if (!document::Decoder->PictureLine && decoded.StartsWith("-C-")) return false;
  text = viewer::Viewer->MarginText;
  text.Append(decoded);
  return true;
}

void AskYesNo(platform::TextRef question, bool& answer) {
  platform::String255 text(" ");
  text.Append(question.Data, size_t(question.Len));
  text.Append(" ? (Y/N) ");
  text.Append(answer ? "Y " : "N ");
  console::AskAtBottom(console::Scheme->PromptAttr, text, 2);
  static const uint8_t kAnswers[] = {kEnter, 'Y', 'N'};
  const uint8_t key = console::WaitForAnswer({kAnswers, int(sizeof kAnswers)});
  // Enter keeps the answer passed in, which the question shows as its default.
  if (key != kEnter) answer = key == 'Y';
  console::HideCursor();
  console::Video->CurrentAttr = console::Scheme->NormalAttr;
  viewer::ShowStatusLine();
}

void ShowErrorWaitEsc(platform::TextRef message) {
  platform::String255 text("  ");
  // A message of up to 63 characters keeps the whole Esc prompt in view: 2 + 63 + 15 = 80.
  text.Append(message.Data, size_t(message.Len > 80 ? 80 : message.Len));
  text.Append(".  Press Esc.  ");
  WriteBottom(console::Scheme->PromptAttr, text);
  for (;;) {
    uint8_t key = console::GetKey();
    if (key == kEsc && !console::Keyboard->ExtendedKey) break;
  }
  viewer::ShowStatusLine();
}

void FillPrinterCodes(PrinterLanguage kind) {
  OutputState& o = *Output;
  o.Kind = kind;
  for (int i = 0; i < platform::kPrinterCodeCount; ++i)
    o.PrinterCodes[PrinterCode(i)] = platform::PrinterSequence(kind, PrinterCode(i));
}

platform::ShortString<8> PageLengthCode(int16_t n) {
  const OutputState& o = *Output;
  const platform::ShortString<7>& code = o.PrinterCodes[PrinterCode::PageLength];
  platform::ShortString<8> result;
  // HP takes the number as digits before the final letter, so 66 lines give ESC & l 66 P;
  // otherwise it follows the code as one byte. FillPrinterCodes must have run, as an empty code
  // has no final letter to split off.
  if (o.Kind == PrinterLanguage::Hp) {
    result.Append(code.Data(), size_t(code.Len() - 1));
    result.Append(viewer::IntToText(uint16_t(n), 1));
    result.Append(code[code.Len() - 1]);
  } else {
    result = code;
    result.Append(uint8_t(n));
  }
  return result;
}

}  // namespace output
