// The PC's keys as the BIOS gives them: (character, scan code) pairs, the
// extended keys with character 0.  One table for every back end, so that a
// key reaches the program with the same code from a terminal or a browser.
#pragma once

#include <cstdint>

#include "platform/keycodes.h"

namespace platform {

struct PcKey {
  uint8_t Ch = 0, Scan = 0;
  bool CtrlBreak = false;  // Ctrl+C: no key, the break signal
  bool None = false;       // the combination has no PC key
  bool operator==(const PcKey&) const = default;
};

// The extended keys by name.
enum class ExtKey : uint8_t { Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12 };
constexpr int kExtKeyCount = int(ExtKey::F12) + 1;

// Modifier bits (the xterm convention: a key's parameter is 1 + these).
constexpr int kModShift = 1, kModAlt = 2, kModCtrl = 4, kModMeta = 8;

// An extended key with modifiers; Alt (or Meta) wins over Ctrl over Shift.
PcKey ExtendedKey(ExtKey key, int mods);

// Alt with a character key (code page 437 byte): character 0 and the key's
// scan code, the digit row with codes of its own; None where the PC has no
// Alt combination for it.
PcKey AltKey(uint8_t ch);

// A plain byte typed (a character of code page 437 or a control code);
// CtrlBreak for Ctrl+C.
PcKey PlainKey(uint8_t ch);

// Shift+Tab.
constexpr PcKey kBackTab{0, kShiftTab, false, false};

}  // namespace platform
