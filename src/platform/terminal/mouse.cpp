#include "platform/terminal/mouse.h"

namespace platform::terminal {
namespace {

// Button code bits: 0-1 the button (3: released, in X10), 2-4 Shift, Alt and
// Ctrl, 5 motion, 6 wheel, 7 the extra buttons.
constexpr int kModifierBits = 4 | 8 | 16;
constexpr int kWheel = 64;
// Larger coordinates are no cell of any terminal: the report is garbage.
constexpr int kLargest = 9999;

MouseEvent Event(int button, bool press, int column, int row) {
  MouseEvent e;
  if (column < 1 || row < 1 || column > kLargest || row > kLargest) return e;
  switch (button & ~kModifierBits) {
    case 0:
      if (!press) return e;
      e.Kind = MouseKind::Press;
      break;
    case kWheel:
      e.Kind = MouseKind::WheelUp;
      break;
    case kWheel + 1:
      e.Kind = MouseKind::WheelDown;
      break;
    default:
      return e;
  }
  e.Column = column;
  e.Row = row;
  return e;
}

}  // namespace

MouseEvent SgrMouse(const uint8_t* params, int length, uint8_t final) {
  if (final != 'M' && final != 'm') return {};
  int numbers[3] = {0, 0, 0};
  int count = 0, digits = 0;
  for (int i = 0; i < length; ++i) {
    uint8_t c = params[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 5) return {};
      numbers[count] = numbers[count] * 10 + (c - '0');
    } else if (c == ';' && digits > 0 && count < 2) {
      ++count;
      digits = 0;
    } else {
      return {};
    }
  }
  if (count != 2 || digits == 0) return {};
  return Event(numbers[0], final == 'M', numbers[1], numbers[2]);
}

MouseEvent X10Mouse(uint8_t button, uint8_t column, uint8_t row) {
  if (button < 32 || column < 33 || row < 33) return {};
  int b = button - 32;
  // A release is button 3; the form does not say which button went up.
  if ((b & 3) == 3 && (b & kWheel) == 0) return {};
  return Event(b, true, column - 32, row - 32);
}

}  // namespace platform::terminal
