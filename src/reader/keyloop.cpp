// The key loop, the title and status rows, and the Quit question.

#include "console/keyboard.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "document/image.h"
#include "launcher/launcher.h"
#include "output/output.h"
#include "platform/process.h"
#include "reader/viewer.h"
#include "search/search.h"

namespace reader {
namespace {

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kTab = 9;

platform::TextRef OutputKeys(uint8_t rights) {
  switch (rights) {
    case 1: return "<P>rint, ";
    case 2: return "<T>o file,";
    case 3: return "<P>rint, <T>o file,";
    default: return "";
  }
}

platform::String80 TitleRowText() {
  const document::DocumentHeader& h = document::Header();
  platform::String80 title;
  title.Assign(h.Title.Data(), h.Title.Len() < 30 ? h.Title.Len() : 30);
  title.AppendRepeated(' ', 64 - title.Len());
  title.Append(h.SectionCount > 0 ? " <I>nfo, <M>enu " : "         <I>nfo ");
  return title;
}

platform::String80 StatusRowText() {
  platform::ShortString<19> keys;
  platform::TextRef chosen = OutputKeys(document::Header().OutputRights);
  keys.Assign(chosen.Data, size_t(chosen.Len));
  keys.AppendRepeated(' ', 19 - keys.Len());

  platform::String80 status;
  status.Append(" L: ");
  status.AppendRepeated(' ', 10);
  status.Append(uint8_t(24));
  status.Append("/");
  status.Append(uint8_t(25));
  status.Append(", ");
  status.Append("PgUp/Dn,Hm,End, <F>ind, <R>epeat, ");
  status.Append(keys);
  status.Append(" <Q>uit ");
  return status;
}

// The key of the hint ("<F>ind", "<T>o file") that covers a column of a bar
// text, looked for from column first on; 0 off the hints.  A hint runs from
// its "<" to the next comma or hint, trailing blanks not counted.
uint8_t HintIn(const platform::String80& text, int first, int column) {
  const int length = text.Len();
  for (int i = first - 1; i + 2 < length; ++i) {
    if (text[i] != '<' || text[i + 2] != '>') continue;
    int end = i + 3;  // one past the hint
    while (end < length && text[end] != ',' && text[end] != '<') ++end;
    while (end > i && text[end - 1] == ' ') --end;
    if (column > i && column <= end) return text[i + 1];
    i = end - 1;
  }
  return 0;
}

// A click on a key hint of the title or status row stands for that key.
uint8_t ClickedHint() {
  uint8_t column, row;
  if (!console::MouseClickCell(column, row)) return 0;
  if (row == 1) return HintIn(TitleRowText(), 65, column);
  if (row == console::Video->ScreenRows) return HintIn(StatusRowText(), 18, column);
  return 0;
}

void NextColourScheme() {
  if (!console::ColourScreen()) return;
  console::StepColourScheme();
  ShowStatusLine();
  RedrawTextWindow();
}

void QuitQuestion() {
  console::VideoState& video = *console::Video;
  console::MoveCursor(1, video.ScreenRows);
  video.CurrentAttr = console::MakeAttr(7, 0);
  console::WriteAtCursor("  Quit? (Y/N) Y  ");
  console::MoveCursor(uint8_t(console::CursorColumn() - 3), video.ScreenRows);
  console::ShowCursor();
  uint8_t key;
  do {
    key = console::UpcaseKey(console::GetKey());
  } while (key != kEnter && key != kEsc && key != 'N' && key != 'Y');
  if (key == kEnter || key == 'Y') {
    PrepareChildScreen();
    platform::Halt(0);
  }
  console::HideCursor();
  ShowStatusLine();
}

void ExtendedCommand(uint8_t key) {
  switch (key) {
    case 0x48: LineUp(); break;
    case 0x50: LineDown(); break;
    case 0x49: PageUp(); break;
    case 0x51: PageDown(); break;
    case 0x47:
    case 0x84: GoTop(); break;
    case 0x4F:
    case 0x56: GoEnd(); break;
    case 0x4B: ScrollLeftOne(); break;
    case 0x4D: ScrollRightOne(); break;
    case 0x53:
    case 0x0F: ScrollLeftStep(); break;
    case 0x54: ScrollRightStep(); break;
    case 0x2E: NextColourScheme(); break;
    default: break;
  }
}

void PlainCommand(uint8_t key) {
  const document::DocumentHeader& h = document::Header();
  const uint8_t rights = h.OutputRights;
  switch (key) {
    case 'M':
      if (h.SectionCount >= 2) SectionMenu();
      break;
    case kEsc:
      if (h.SectionCount >= 2)
        SectionMenu();
      else
        QuitQuestion();
      break;
    case 'I': ShowInfoBox(); break;
    case 'F': search::FindText(false); break;
    case 'R':
      if (!search::Search->Text.Empty()) search::FindText(true);
      break;
    case 'T':
      if (rights == 2 || rights == 3) output::SendToFile();
      break;
    case 'P':
      if (rights == 1 || rights == 3) output::PrintText();
      break;
    case 'X': launcher::SelectProgram(); break;
    case ' ': LineDown(); break;
    case kTab: ScrollRightStep(); break;
    default: break;
  }
}

}  // namespace

void KeyLoop() {
  console::KeyboardState& kb = *console::Keyboard;
  for (;;) {
    // The user changed the screen's height: set up again, same top line.
    if (console::ApplyScreenChange()) {
      ShowStatusLine();
      RedrawTextWindow();
    }
    uint8_t key = console::UpcaseKey(console::GetKey());
    if (kb.ExtendedKey && key == console::kScreenChangeKey) continue;
    if (kb.ExtendedKey && key == console::kMouseClickKey) {
      key = ClickedHint();
      if (key == 0) continue;
      kb.ExtendedKey = false;
    }
    if (kb.ExtendedKey && key == 0x44) {
      kb.ExtendedKey = false;
      key = 'M';
    } else if (search::Search->RepeatOnEnter) {
      search::Search->RepeatOnEnter = !kb.ExtendedKey && key == kEnter;
      if (search::Search->RepeatOnEnter) key = 'R';
    }
    if (kb.ExtendedKey)
      ExtendedCommand(key);
    else
      PlainCommand(key);
    ShowPosition();
    if (!kb.ExtendedKey && key == 'Q') return;
  }
}

void ShowStatusLine() {
  const uint8_t bar = console::Scheme->BarAttr;
  console::FastWrite(1, 1, bar, TitleRowText());
  console::WriteCentred(1, 80, console::Video->ScreenRows, bar, StatusRowText());
  ShowPosition();
}

void ShowPosition() {
  const document::DocumentHeader& h = document::Header();
  const ViewerState& v = *Viewer;
  const uint8_t rows = console::Video->ScreenRows;
  const uint8_t bar = console::Scheme->BarAttr;

  unsigned last = unsigned(v.TopLine) + rows - 3;
  if (last > v.LineCount) last = v.LineCount;
  // An image always has a line; an empty one shows 0 per cent, not a fault.
  // In whole numbers: halves round up, which binary fractions cannot promise.
  unsigned percent = v.LineCount == 0 ? 0 : (200 * last + v.LineCount) / (2u * v.LineCount);

  platform::String80 text;
  text.Append(IntToText(uint16_t(last), 5));
  text.Append(IntToText(uint16_t(percent), 4));
  text.Append("%");
  console::FastWrite(4, rows, bar, text);

  int count = h.SectionCount < document::kMaxSections ? h.SectionCount : document::kMaxSections;
  if (count == 0) return;
  int section = count;
  for (int i = 1; i < count; ++i) {
    if (document::SectionStart(i + 1) > v.TopLine) {
      section = i;
      break;
    }
  }
  platform::String80 name;
  name.Append(uint8_t(21));
  name.Append("-");
  name.Append(document::SectionName(section));
  console::WriteCentred(23, 64, 1, bar, name);
}

void ClearStatusRow() {
  console::FastWrite(1, console::Video->ScreenRows, console::Scheme->NormalAttr,
                     console::RepeatChar(80, ' '));
}

platform::String255 IntToText(uint16_t value, uint8_t width) {
  uint8_t digits[5];
  int n = 0;
  do {
    digits[n++] = uint8_t('0' + value % 10);
    value = uint16_t(value / 10);
  } while (value != 0);
  platform::String255 text;
  text.AppendRepeated(' ', width - n);
  while (n > 0) text.Append(digits[--n]);
  return text;
}

}  // namespace reader
