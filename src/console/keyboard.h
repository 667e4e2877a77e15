// Keyboard and prompt input, and the console's text stream at the cursor.
#pragma once

#include <cstdint>

#include "platform/cp437.h"
#include "platform/memory.h"
#include "platform/shortstring.h"

namespace console {

using platform::String255;
using platform::TextRef;

struct KeyboardState {
  bool ExtendedKey;
  bool InsertMode;
  bool MonoDisplay;
  uint8_t PromptEndKey;
  uint8_t PendingScan;   // scan code still to come from ReadRawKey
  bool ScanPending;
};
extern platform::ImageVar<KeyboardState> Keyboard;

// Keyboard start-up: MonoDisplay from the video mode, InsertMode true.
void InitKeyboard();

uint8_t GetKey();
bool KeyWaiting();
// Waits for one of the answers (upper-cased keys; Enter and Esc may be among
// them) and returns it.  Extended keys are passed over unless extendedToo,
// when their scan codes, upper-cased, answer as well.
uint8_t WaitForAnswer(TextRef answers, bool extendedToo = false);
uint8_t ReadRawKey();
void PauseMs(uint16_t ms);

void ConsoleWrite(TextRef text);
void WriteTextAt(uint8_t column, uint8_t row, TextRef text);
String255 EditField(uint8_t x, uint8_t y, uint8_t maxLength, TextRef initial,
                    uint8_t& endKey);
void EditLine(uint8_t x, uint8_t y, uint8_t maxLength, TextRef prompt, String255& answer,
              uint8_t& endKey);
// Asks on the bottom row; the status row is drawn again afterwards by the
// hook bound with BindStatusRowRedraw (the row's owner is above the console).
String255 PromptForText(TextRef prompt, TextRef defaultText);
void BindStatusRowRedraw(void (*redraw)());
// A question or message about to go on the bottom row calls TakeNewHeight
// first: a new height the user gave the screen meanwhile is taken then (by
// the hook bound with BindNewHeight, the screen's owner drawing it again),
// so that the question lands on the bottom row the terminal has now.
void TakeNewHeight();
void BindNewHeight(bool (*take)());
// The bottom-row questions and messages, a new height taken first: the
// question in attr at column 1 with the cursor shown backBy columns before
// its end (on the answer offered); a message in attr at column 1.
void AskAtBottom(uint8_t attr, TextRef question, int backBy);
void MessageAtBottom(uint8_t attr, TextRef text);
String255 UpcaseText(TextRef text);

// Extended codes that are no key: a mouse click (its cell from
// MouseClickCell) and a change of the screen's height (ApplyScreenChange).
constexpr uint8_t kMouseClickKey = 0xF0;
constexpr uint8_t kScreenChangeKey = 0xF1;
// A place in the text asked for by the host (platform::AskPlace).
constexpr uint8_t kPlaceKey = 0xF4;
// The cell of the last mouse click; false when there was none.
bool MouseClickCell(uint8_t& column, uint8_t& row);

// Upper-cases a key code the way the viewer's dispatchers do (97..122 become
// 65..90, for extended scan codes too).
inline uint8_t UpcaseKey(uint8_t k) { return platform::AsciiUpper(k); }

}  // namespace console
