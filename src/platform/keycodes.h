// The PC keyboard's codes: the characters a key gives and the scan codes of
// the extended keys (those that give character 0), as the BIOS key buffer
// holds them.
#pragma once

#include <cstdint>

#include "platform/cp437.h"

namespace platform {

// Characters.
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;

// Scan codes of keys that also give a character.
constexpr uint8_t kScanEsc = 0x01;
constexpr uint8_t kScanBackspace = 0x0E;
constexpr uint8_t kScanTab = 0x0F;  // Shift-Tab gives it with character 0
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kScanSpace = 0x39;

// Extended keys.
constexpr uint8_t kShiftTab = 0x0F;
constexpr uint8_t kAltC = 0x2E;
constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
constexpr uint8_t kF10 = 0x44;
constexpr uint8_t kHome = 0x47;
constexpr uint8_t kUp = 0x48;
constexpr uint8_t kPgUp = 0x49;
constexpr uint8_t kLeft = 0x4B;
constexpr uint8_t kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F;
constexpr uint8_t kDown = 0x50;
constexpr uint8_t kPgDn = 0x51;
constexpr uint8_t kIns = 0x52;
constexpr uint8_t kDel = 0x53;
constexpr uint8_t kShiftF1 = 0x54;  // Shift-F1..F10 are 0x54..0x5D
constexpr uint8_t kCtrlF1 = 0x5E;   // Ctrl-F1..F10 are 0x5E..0x67
constexpr uint8_t kAltF1 = 0x68;    // Alt-F1..F10 are 0x68..0x71
constexpr uint8_t kCtrlLeft = 0x73;
constexpr uint8_t kCtrlRight = 0x74;
constexpr uint8_t kCtrlEnd = 0x75;
constexpr uint8_t kCtrlPgDn = 0x76;
constexpr uint8_t kCtrlHome = 0x77;
constexpr uint8_t kAlt1 = 0x78;  // Alt-1..Alt-9 are 0x78..0x80
constexpr uint8_t kAlt0 = 0x81;
constexpr uint8_t kAltMinus = 0x82;
constexpr uint8_t kAltEquals = 0x83;
constexpr uint8_t kCtrlPgUp = 0x84;
constexpr uint8_t kF11 = 0x85;
constexpr uint8_t kF12 = 0x86;
constexpr uint8_t kShiftF11 = 0x87;
constexpr uint8_t kShiftF12 = 0x88;
constexpr uint8_t kCtrlF11 = 0x89;
constexpr uint8_t kCtrlF12 = 0x8A;
constexpr uint8_t kAltF11 = 0x8B;
constexpr uint8_t kAltF12 = 0x8C;
constexpr uint8_t kCtrlUp = 0x8D;
constexpr uint8_t kCtrlDown = 0x91;
constexpr uint8_t kCtrlIns = 0x92;
constexpr uint8_t kCtrlDel = 0x93;
constexpr uint8_t kAltHome = 0x97;
constexpr uint8_t kAltUp = 0x98;
constexpr uint8_t kAltPgUp = 0x99;
constexpr uint8_t kAltLeft = 0x9B;
constexpr uint8_t kAltRight = 0x9D;
constexpr uint8_t kAltEnd = 0x9F;
constexpr uint8_t kAltDown = 0xA0;
constexpr uint8_t kAltPgDn = 0xA1;
constexpr uint8_t kAltIns = 0xA2;
constexpr uint8_t kAltDel = 0xA3;

// The key loop upper-cases scan codes as it does characters, so that some
// extended keys act as others: Alt-F1 moves up as Up does.
static_assert(AsciiUpper(kAltF1) == kUp);
static_assert(AsciiUpper(kCtrlPgDn) == 0x56 && AsciiUpper(kCtrlLeft) == kDel);
static_assert(AsciiUpper(kCtrlRight) == kShiftF1);

}  // namespace platform
