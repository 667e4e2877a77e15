// The P key: the chosen range on the printer at LPT1.
#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/image.h"
#include "output/output.h"
#include "output/scope.h"
#include "platform/keycodes.h"
#include "platform/printer.h"
#include "viewer/viewer.h"

namespace output {

namespace {

using platform::kEnter;
using platform::kEsc;

using console::BottomRow;

// Not busy and selected, with no paper-out or I/O error.
bool PrinterReady() {
  constexpr uint8_t kWatched = platform::kPrinterNotBusy | platform::kPrinterOutOfPaper |
                               platform::kPrinterSelected | platform::kPrinterIoError;
  return (platform::PrinterStatus(0) & kWatched) == (platform::kPrinterNotBusy | platform::kPrinterSelected);
}

// Bytes for the channel, gathered while one line is composed and sent
// before anything waits for the user.  A write that fails ends the print:
// carrying on would lose the rest of it without a word.
struct PrinterOut {
  uint8_t Bytes[512];
  uint16_t Used = 0;
  bool Failed = false;

  void Send() {
    if (Used == 0 || Failed) {
      Used = 0;
      return;
    }
    uint16_t done;
    Failed = platform::PrinterWrite(Bytes, Used, done) != 0;
    Used = 0;
  }
  void Put(uint8_t b) {
    if (Used == sizeof Bytes) Send();
    Bytes[Used++] = b;
  }
  void Put(platform::TextRef text) {
    for (int i = 0; i < text.Len; ++i) Put(text.Data[i]);
  }
  void LineEnd() {
    Put(13);
    Put(10);
  }
};

void ShowBanner() {
  console::MessageAtBottom(console::MakeAttr(14, 1), "  PRINTING (press Esc to cancel)  ");
}

void PageHeader(PrinterOut& out) {
  out.Put(viewer::IntToText(Output->PageNumber, 73));
  out.Put(".");
  for (int i = 0; i < 6; ++i) out.LineEnd();
}

// The next page begins: the pause question when asked for, then its top
// block.  False when the user ends the print there.
bool NextPage(PrinterOut& out) {
  OutputState& o = *Output;
  ++o.PageNumber;
  if (o.PauseEachPage) {
    out.Send();
    if (out.Failed) return false;
    AskYesNo("Continue with next page", o.ContinueAnswer);
    if (!o.ContinueAnswer) return false;
    ShowBanner();
  }
  PageHeader(out);
  o.BodyLines = 0;
  return true;
}

bool PageBreak(PrinterOut& out) {
  out.Put(12);
  return NextPage(out);
}

char AltLineChar(uint8_t ch) {
  switch (ch) {
    case 179: case 186:
      return '|';
    case 180: case 185: case 187: case 188: case 191: case 192: case 195:
    case 197: case 200: case 201: case 204: case 206: case 217: case 218:
      return '+';
    case 196: case 205:
      return '-';
    default:
      return 0;
  }
}

// One character of line n.  False when a page break ended the print.
bool PrintChar(PrinterOut& out, uint8_t ch, uint16_t n) {
  OutputState& o = *Output;
  switch (ch) {
    case 6: out.Put(o.PrinterCodes[PrinterCode::BoldOn]); return true;
    case 5: out.Put(o.PrinterCodes[PrinterCode::BoldOff]); return true;
    case 16: out.Put(o.PrinterCodes[PrinterCode::ItalicOn]); return true;
    case 17: out.Put(o.PrinterCodes[PrinterCode::ItalicOff]); return true;
    case 3: out.Put(o.PrinterCodes[PrinterCode::UnderlineOn]); return true;
    case 4: out.Put(o.PrinterCodes[PrinterCode::UnderlineOff]); return true;
    case 13: out.LineEnd(); return true;
    case 9: out.Put("        "); return true;
    case 12: return PageBreak(out);
    case 126: {
      const document::DocumentHeader& h = document::Header();
      bool beforeFirstSection =
          h.SectionStartCount > 0 && uint16_t(document::SectionStart(1) - 1) == n;
      if (o.BodyLines == 0 || beforeFirstSection) return true;
      return PageBreak(out);
    }
    default:
      if (o.AltLineChars && AltLineChar(ch)) ch = uint8_t(AltLineChar(ch));
      out.Put(ch);
      return true;
  }
}

// E (or Enter) for Epson, H for HP; false on Esc.
bool AskPrinterLanguage(PrinterLanguage& kind) {
  console::AskAtBottom(console::Scheme->PromptAttr,
                       " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E ", 2);
  static const uint8_t kAnswers[] = {kEnter, kEsc, 'E', 'H'};
  const uint8_t key = console::WaitForAnswer({kAnswers, int(sizeof kAnswers)});
  console::HideCursor();
  viewer::ShowStatusLine();
  kind = key == 'H' ? PrinterLanguage::Hp : PrinterLanguage::Epson;
  return key != kEsc;
}

// A whole decimal number: leading blanks and a sign, then digits only.
bool ReadNumber(platform::TextRef text, int& value) {
  int i = 0;
  while (i < text.Len && text.Data[i] == ' ') ++i;
  bool negative = false;
  if (i < text.Len && (text.Data[i] == '+' || text.Data[i] == '-')) negative = text.Data[i++] == '-';
  if (i >= text.Len) return false;
  long n = 0;
  for (; i < text.Len; ++i) {
    uint8_t c = text.Data[i];
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
    if (n > 32768) return false;
  }
  if (negative) n = -n;
  if (n > 32767) return false;
  value = int(n);
  return true;
}

// The page length as the prompt offers it: a refused answer may be negative.
platform::String255 PageLengthText(int16_t n) {
  platform::String255 text;
  if (n < 0) text.Append("-");
  text.Append(viewer::IntToText(uint16_t(n < 0 ? -int(n) : n), 1));
  return text;
}

// The range and the page length.  False when the user pressed Esc.
bool AskSettings() {
  OutputState& o = *Output;
  for (;;) {
    ChooseOutputRange();
    if (console::Keyboard->PromptEndKey == kEsc) return false;
    platform::String255 answer =
        console::PromptForText("Printing page length: ", PageLengthText(o.PageLength));
    answer.Cut(8);
    if (console::Keyboard->PromptEndKey == kEsc) return false;
    int n;
    if (!ReadNumber(answer, n)) {
      o.PageLength = 66;
      continue;
    }
    o.PageLength = int16_t(n);
    if (n > 12 && n < 200) return true;
  }
}

// Esc waiting (read if so).
bool EscWaiting() {
  if (!console::KeyWaiting()) return false;
  uint8_t key = console::GetKey();
  return key == kEsc && !console::Keyboard->ExtendedKey;
}

// Steps 10 on: the pages of the range.  Returns at the end, at Esc, at a
// "no" to the next page, or at a failed write (out.Failed).
void PrintRange(PrinterOut& out, PrinterLanguage kind) {
  OutputState& o = *Output;
  out.Put(PageLengthCode(o.PageLength));
  o.BodyLines = 0;
  o.PageNumber = 1;
  PageHeader(out);
  const uint16_t body = uint16_t(o.PageLength - 12);
  for (uint32_t n = o.FirstLine; n <= o.LastLine; ++n) {
    uint16_t line = uint16_t(n);
    out.Send();
    if (console::KeyWaiting()) {
      uint8_t key = console::GetKey();
      if (key == kEsc && !console::Keyboard->ExtendedKey) {
        out.Failed = false;
        return;
      }
    }
    if (out.Failed) return;
    if (o.BodyLines == body) {
      if (kind == PrinterLanguage::Hp) {
        for (int i = 0; i < 6; ++i) out.LineEnd();
      } else {
        out.Put(12);
      }
      if (!NextPage(out)) return;
    }
    platform::String255 text;
    if (!ComposeOutputLine(line, text)) continue;
    for (int i = 0; i < text.Len(); ++i)
      if (!PrintChar(out, text[i], line)) return;
    PrintChar(out, 13, line);
    ++o.BodyLines;
  }
  for (int i = o.PageLength - 6 - o.BodyLines; i > 0; --i) out.LineEnd();
  out.Send();
}

}  // namespace

void PrintText() {
  // However the print ends, the printer learns it (a PDF printer writes its
  // file); the end of a print that was sent is below, where it is reported.
  struct EndOfPrint {
    bool Pending = true;
    ~EndOfPrint() {
      if (Pending) platform::EndOfPrint();
    }
  } endOfPrint;
  OutputState& o = *Output;
  o.PauseEachPage = false;
  const document::DocumentHeader& header = document::Header();
  platform::SetPrintTitle(header.Title.Data(), header.Title.Len());
  if (!PrinterReady()) {
    console::ConsoleWrite("\a");
    ShowErrorWaitEsc("Printer not ready");
    viewer::ShowStatusLine();
    return;
  }
  PrinterLanguage kind;
  if (!AskPrinterLanguage(kind)) return;
  FillPrinterCodes(kind);
  o.PageLength = 66;
  if (!AskSettings()) return;
  viewer::ShowStatusLine();
  AskYesNo("Pause after each page", o.PauseEachPage);
  AskYesNo("Use alternative line drawing characters", o.AltLineChars);
  ShowBanner();

  PrinterOut out;
  PrintRange(out, kind);
  // A failed write the user gave up on with Esc ends the print quietly, as
  // Esc does; any other is shown, and so is a printer that did not take the
  // print at its end.
  bool failed = out.Failed && !EscWaiting();
  endOfPrint.Pending = false;
  if (!platform::EndOfPrint()) failed = true;
  if (failed) {
    console::ConsoleWrite("\a");
    ShowErrorWaitEsc("Printer not ready");
  }
  viewer::ShowStatusLine();
}

}  // namespace output
