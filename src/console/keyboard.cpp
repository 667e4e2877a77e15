/*
 * Reads keys through the video and keyboard BIOS calls, writes text inside the current window, and
 * builds one-line prompts from the two. A key travels from ReadRawKey through GetKey to
 * WaitForAnswer or EditField, with ExtendedKey telling a scan code from a character. PromptForText
 * calls EditLine, which calls EditField, which leaves each key to a Field. The shared Keyboard
 * state must be set up by InitKeyboard first. Key reads and console writes both look for
 * Ctrl+Break, so either may end the program.
 */
#include "console/keyboard.h"

#include "console/cells.h"
#include "console/regions.h"
#include "console/schemes.h"
#include "console/screen.h"
#include "console/video.h"
#include "platform/bios.h"
#include "platform/keycodes.h"
#include "platform/process.h"

namespace console {

platform::ImageVar<KeyboardState> Keyboard;

namespace {

// Space to '}' (125) count as text; '~' (126) and everything above do not.
bool Typed(uint8_t k) { return k >= 32 && k <= 125; }

// Bound by the viewer, which owns the status row.
void (*StatusRowRedraw)() = nullptr;
// Null until bound, and TakeNewHeight then does nothing.
bool (*NewHeight)() = nullptr;

uint8_t FieldAttr() { return Keyboard->MonoDisplay ? 0x70 : 0x1F; }

// Ctrl+Break since the last look: the keys typed so far go, "^C" and a line
// end appear at the cursor, and the program ends through the normal exit.
void CheckBreak() {
  if (!platform::TakeCtrlBreak()) return;
  platform::FlushKeys();
  Keyboard->ScanPending = false;
  // ConsoleWrite calls CheckBreak itself, so this relies on TakeCtrlBreak having used up the
  // request; otherwise the two would call each other without end.
  ConsoleWrite("^C\r\n");
  platform::Halt(platform::kExitCtrlBreak);
}

void Spaces(int count) {
  if (count <= 0) return;
  String255 s;
  s.AppendRepeated(' ', count);
  ConsoleWrite(s);
}

void CursorLeft() { MoveCursor(uint8_t(CursorColumn() - 1), CursorRow()); }
void CursorRight() { MoveCursor(uint8_t(CursorColumn() + 1), CursorRow()); }

// Removes the character at p (if there is one) and redraws the field from x
// with the freed cell blanked, leaving the cursor where it was.
void DeleteAt(String255& work, int p, uint8_t x, uint8_t y) {
  uint8_t column = CursorColumn();
  // With "abcd" and p = 2, rest is "cd", the text is cut to "a" and becomes "acd". One past the
  // end removes nothing, but the field is still redrawn.
  if (p >= 1 && p <= work.Len()) {
    String255 rest;
    rest.Assign(work.Data() + p, size_t(work.Len() - p));
    work.Cut(p - 1);
    work.Append(rest);
  }
  String255 shown = work;
  shown.Append(' ');
  WriteTextAt(x, y, shown);
  MoveCursor(column, y);
}

}  // namespace

void InitKeyboard() {
  Keyboard.Place();
  // Mode 7 is the monochrome text mode; it decides the field colour and the cursor shape.
  Keyboard->MonoDisplay = CurrentVideoMode() == 7;
  // Set here only, so a change made with Ins in one prompt carries over to the next.
  Keyboard->InsertMode = true;
}

bool KeyWaiting() {
  CheckBreak();
  // The second half of an extended key is held here, where the BIOS cannot see it, and must count
  // as waiting.
  if (Keyboard->ScanPending) return true;
  platform::Regs r;
  r.ax = platform::KeyAx(platform::KeyFn::Status);
  platform::Int16(r);
  return !r.zf;
}

// Gives an extended key in two calls: Down (AL 0, AH 50h) returns 0 and stores 50h, and the next
// call returns 50h without asking the BIOS.
uint8_t ReadRawKey() {
  CheckBreak();
  if (Keyboard->ScanPending) {
    Keyboard->ScanPending = false;
    return Keyboard->PendingScan;
  }
  platform::Regs r;
  r.ax = platform::KeyAx(platform::KeyFn::Read);
  platform::Int16(r);
  // The read can wait a long time, so a break that came meanwhile is handled before the key is
  // used.
  CheckBreak();
  if (r.al() == 0 && r.ah() == 0) return 3;
  if (r.al() == 0) {
    Keyboard->PendingScan = r.ah();
    Keyboard->ScanPending = true;
  }
  return r.al();
}

uint8_t GetKey() {
  while (!KeyWaiting()) platform::Int28();
  uint8_t b = ReadRawKey();
  if (b != 0) {
    Keyboard->ExtendedKey = false;
    return b;
  }
  Keyboard->ExtendedKey = true;
  return ReadRawKey();
}

// Waits until a key matches, so an empty answers never returns. Keys pass through UpcaseKey first,
// so answers must hold them in that form.
uint8_t WaitForAnswer(TextRef answers, bool extendedToo) {
  for (;;) {
    const uint8_t key = UpcaseKey(GetKey());
    if (Keyboard->ExtendedKey && !extendedToo) continue;
    for (int i = 0; i < answers.Len; ++i)
      if (answers.Data[i] == key) return key;
  }
}

static_assert(kMouseClickKey == platform::kMouseClickScan && kScreenChangeKey == platform::kScreenChangeScan &&
              kPlaceKey == platform::kPlaceScan);

// On false, column and row are left as they were.
bool MouseClickCell(uint8_t& column, uint8_t& row) {
  int c, r;
  if (!platform::LastMouseClick(c, r)) return false;
  column = uint8_t(c);
  row = uint8_t(r);
  return true;
}

void PauseMs(uint16_t ms) { platform::Delay(ms); }

void ConsoleWrite(TextRef text) {
  CheckBreak();
  WindowRect w = TextWindow();
  uint8_t column, row, start, end;
  GetCursorState(column, row, start, end);
  int x = column, y = row;
  // On the window's last row y stays put and the window's contents move up instead. BIOS corners
  // count from 0: columns 1-80, rows 2-24 give CX 0100h and DX 174Fh. The column is not touched,
  // so a new line needs "\r\n".
  auto lineFeed = [&] {
    if (y < w.Y2) {
      ++y;
      return;
    }
    platform::Regs r;
    r.ax = platform::VideoAx(platform::VideoFn::ScrollUp, 1);
    r.bx = uint16_t(Video->CurrentAttr << 8);
    r.cx = uint16_t((w.Y1 - 1) << 8 | (w.X1 - 1));
    r.dx = uint16_t((w.Y2 - 1) << 8 | (w.X2 - 1));
    platform::Int10(r);
  };
  for (int i = 0; i < text.Len; ++i) {
    uint8_t ch = text.Data[i];
    switch (ch) {
      case 7: {
        platform::Regs r;
        r.ax = platform::VideoAx(platform::VideoFn::Teletype, 7);  // the bell
        platform::Int10(r);
        break;
      }
      case 8:
        if (x > w.X1) --x;
        break;
      case 13:
        x = w.X1;
        break;
      case 10:
        lineFeed();
        break;
      default:
        cells::Put(cells::Offset(x, y), ch, Video->CurrentAttr);
        // The wrap comes right after the last column is filled, not before the next character, so
        // writing the window's bottom right cell scrolls at once.
        if (++x > w.X2) {
          x = w.X1;
          lineFeed();
        }
        break;
    }
  }
  // The position is kept in x and y during the loop and reaches the real cursor only here.
  SetCursorPos(uint8_t(x), uint8_t(y));
}

void WriteTextAt(uint8_t column, uint8_t row, TextRef text) {
  MoveCursor(column, row);
  ConsoleWrite(text);
}

namespace {

// A field being edited: its text, and the cursor's place in it (1 for the
// first character, one after the last at the end).
struct Field {
  uint8_t X, Y;          // where the field was asked for
  int MaxLength;
  uint8_t StartColumn;   // where its text begins on the screen
  // A view, not a copy: the caller's text must stay unchanged during the edit, since Esc reads it
  // again.
  TextRef Initial;
  String255 Work;
  int Place;

  // The first character typed replaces the default answer.
  void ClearForFirstKey() {
    Work.Clear();
    Place = 1;
    MoveCursor(StartColumn, Y);
    Spaces(MaxLength);
    MoveCursor(StartColumn, Y);
  }

  // A typed character goes in at the cursor, or over the one there.
  void Type(uint8_t key) {
    // Place is one past the field when the default fills it and the first key was not a typed one.
    if (Place > MaxLength) return;
    if (Keyboard->InsertMode) {
      if (Work.Len() >= MaxLength) return;
      uint8_t column = CursorColumn();
      String255 next;
      next.Assign(Work.Data(), size_t(Place - 1));
      next.Append(key);
      next.Append(Work.Data() + Place - 1, size_t(Work.Len() - (Place - 1)));
      Work = next;
      WriteTextAt(StartColumn, Y, Work);
      // In the last cell the cursor stays on the character just typed: with MaxLength 3, "ab" and
      // Place 3, typing c gives "abc" and Place is still 3.
      if (Place == MaxLength) {
        MoveCursor(column, Y);
      } else {
        ++Place;
        MoveCursor(uint8_t(column + 1), Y);
      }
      return;
    }
    if (Place == Work.Len() + 1)
      Work.Append(key);
    else
      Work[Place - 1] = key;
    ConsoleWrite(TextRef(&key, 1));
    if (Place == MaxLength)
      CursorLeft();
    else
      ++Place;
  }

  // Backspace deletes before the cursor; Esc brings the default back.
  void PlainKey(uint8_t key) {
    if (key == 8) {
      if (Place > 1) {
        // Place steps back first so that DeleteAt removes the character before the cursor;
        // DeleteAt restores the old column, hence the CursorLeft after it.
        --Place;
        DeleteAt(Work, Place, X, Y);
        CursorLeft();
      }
    } else if (key == platform::kEsc) {
      Work.Assign(Initial.Data, size_t(Initial.Len));
      WriteTextAt(X, Y, Work);
      Spaces(MaxLength - Work.Len());
    }
  }

  // Del, Ins and the cursor keys.
  void ExtendedKey(uint8_t key) {
    switch (key) {
      case platform::kDel:
        DeleteAt(Work, Place, X, Y);
        break;
      case platform::kIns:
        Keyboard->InsertMode = !Keyboard->InsertMode;
        break;
      case platform::kLeft:
        if (Place != 1) {
          CursorLeft();
          --Place;
        }
        break;
      case platform::kRight:
        if (Place < MaxLength && Place < Work.Len() + 1) {
          CursorRight();
          ++Place;
        }
        break;
      case platform::kHome:
        MoveCursor(StartColumn, Y);
        Place = 1;
        break;
      case platform::kEnd:
        ToEnd();
        break;
      default:
        break;
    }
  }

  // After the last character, or on it when the field is full.
  void ToEnd() {
    // From column 10 with MaxLength 5, "abc" puts the cursor at column 13 and Place at 4, while
    // "abcde" gives column 14 and Place 5.
    int len = Work.Len();
    if (len < MaxLength) {
      MoveCursor(uint8_t(StartColumn + len), Y);
      Place = len + 1;
    } else {
      MoveCursor(uint8_t(StartColumn + len - 1), Y);
      Place = len;
    }
  }
};

}  // namespace

// Returns the text on Enter, Esc, Up or Down and reports which in endKey. After Esc the text is
// the default again, so only endKey shows that the edit was dropped.
String255 EditField(uint8_t x, uint8_t y, uint8_t maxLength, TextRef initial, uint8_t& endKey) {
  MoveCursor(x, y);
  Field field{x, y, maxLength, CursorColumn(), initial, String255(), 0};
  field.Work.Assign(initial.Data, size_t(initial.Len));
  WriteTextAt(field.StartColumn, y, field.Work);
  if (Keyboard->MonoDisplay)
    SetCursorShape(12, 13);
  else
    SetCursorShape(6, 7);
  field.Place = field.Work.Len() + 1;
  bool first = true;
  // The mouse does nothing in a prompt: the wheel's arrow keys would end it.
  const bool mouseWas = platform::MouseKeysOn();
  platform::SetMouseKeys(false);

  for (;;) {
    uint8_t key = GetKey();
    bool extended = Keyboard->ExtendedKey;
    // Skipped before first is cleared, so such an event does not stop the next typed character
    // from replacing the default.
    if (extended && (key == kMouseClickKey || key == kScreenChangeKey || key == kPlaceKey)) continue;
    bool typed = !extended && Typed(key);
    if (first && typed) field.ClearForFirstKey();
    // Any other key ends the replacing: after Left or End, typing edits the default.
    first = false;
    if (typed) field.Type(key);
    if (!extended)
      field.PlainKey(key);
    else
      field.ExtendedKey(key);

    // The extended flag matters here: Down's scan code, 50h, is also the letter P.
    if ((!extended && (key == platform::kEnter || key == platform::kEsc)) ||
        (extended && (key == platform::kUp || key == platform::kDown))) {
      endKey = key;
      platform::SetMouseKeys(mouseWas);
      return field.Work;
    }
  }
}

void EditLine(uint8_t x, uint8_t y, uint8_t maxLength, TextRef prompt, String255& answer,
              uint8_t& endKey) {
  MoveCursor(x, y);
  uint8_t saved = Video->CurrentAttr;
  // Keeps the background, drops the blink bit and sets bright white: 1Eh becomes 1Fh.
  Video->CurrentAttr = uint8_t((Video->CurrentAttr & 0x70) | 0x0F);
  ConsoleWrite(prompt);
  Video->CurrentAttr = FieldAttr();
  Spaces(maxLength);
  // answer is both the default and the result; it is overwritten only once EditField has returned
  // and no longer reads it.
  answer = EditField(uint8_t(x + prompt.Len), y, maxLength, answer, endKey);
  Video->CurrentAttr = saved;
  String255 shown;
  shown.Assign(prompt.Data, size_t(prompt.Len));
  shown.Append(answer);
  // Repaints prompt and answer in the caller's colour, and the spaces after them clear what is
  // left of the field's colour.
  WriteTextAt(x, y, shown);
  Spaces(maxLength - answer.Len());
}

String255 PromptForText(TextRef prompt, TextRef defaultText) {
  // Comes before ScreenRows is read, so that the prompt lands on the bottom row of the new height.
  TakeNewHeight();
  Video->CurrentAttr = Scheme->PromptAttr;
  String255 text(" ");
  text.Append(prompt.Data, size_t(prompt.Len));
  String255 answer;
  answer.Assign(defaultText.Data, size_t(defaultText.Len));
  uint8_t endKey = 0;
  EditLine(1, Video->ScreenRows, 37, text, answer, endKey);
  // Lets the caller tell Enter from Esc, as the returned text alone cannot.
  Keyboard->PromptEndKey = endKey;
  HideCursor();
  MoveCursor(1, 1);
  Video->CurrentAttr = Scheme->NormalAttr;
  if (StatusRowRedraw) StatusRowRedraw();
  return answer;
}

void BindStatusRowRedraw(void (*redraw)()) { StatusRowRedraw = redraw; }

void TakeNewHeight() {
  if (NewHeight) NewHeight();
}

void BindNewHeight(bool (*take)()) { NewHeight = take; }

// Leaves the cursor backBy columns before the question's end, such as column 19 instead of 21 for
// 2. CurrentAttr stays at attr afterwards.
void AskAtBottom(uint8_t attr, TextRef question, int backBy) {
  TakeNewHeight();
  Video->CurrentAttr = attr;
  MoveCursor(1, BottomRow());
  WriteAtCursor(question);
  MoveCursor(uint8_t(CursorColumn() - backBy), BottomRow());
  ShowCursor();
}

void MessageAtBottom(uint8_t attr, TextRef text) {
  TakeNewHeight();
  FastWrite(1, BottomRow(), attr, text);
}

String255 UpcaseText(TextRef text) {
  String255 s;
  s.Assign(text.Data, size_t(text.Len));
  for (int i = 0; i < s.Len(); ++i) s[i] = platform::AsciiUpper(s[i]);
  return s;
}

}  // namespace console
