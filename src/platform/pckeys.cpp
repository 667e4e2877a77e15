/*
 * Turns a typed byte or a named key with modifiers into the character and scan code pair a PC BIOS
 * would deliver. Plain bytes and Alt combinations share one lookup of US keyboard positions, while
 * the extended keys go through a table holding one scan code per modifier. Special cases are
 * tested before the general lookup, so their order matters. No state is kept between calls.
 */
#include "platform/pckeys.h"

#include "platform/keycodes.h"

namespace platform {
namespace {

// Scan codes of the US keyboard for the printable ASCII characters.
uint8_t AsciiScan(uint8_t c) {
  // Each plain row and its shifted twin must stay aligned, since the index alone gives the scan
  // code: 'd' and 'D' are at index 2, so 0x1E + 2 = 0x20.
  static const char kRowDigits[] = "1234567890-=";
  static const char kRowDigitsShift[] = "!@#$%^&*()_+";
  static const char kRowQ[] = "qwertyuiop[]";
  static const char kRowQShift[] = "QWERTYUIOP{}";
  static const char kRowA[] = "asdfghjkl;'`";
  static const char kRowAShift[] = "ASDFGHJKL:\"~";
  static const char kRowZ[] = "\\zxcvbnm,./";
  static const char kRowZShift[] = "|ZXCVBNM<>?";
  if (c == ' ') return 0x39;
  for (int i = 0; i < 12; ++i) {
    if (c == uint8_t(kRowDigits[i]) || c == uint8_t(kRowDigitsShift[i])) return uint8_t(0x02 + i);
    if (c == uint8_t(kRowQ[i]) || c == uint8_t(kRowQShift[i])) return uint8_t(0x10 + i);
    if (c == uint8_t(kRowA[i]) || c == uint8_t(kRowAShift[i])) return uint8_t(0x1E + i);
  }
  // This row has only 11 keys; a twelfth step would compare against the terminating zero and give
  // byte 0 a scan code.
  for (int i = 0; i < 11; ++i)
    if (c == uint8_t(kRowZ[i]) || c == uint8_t(kRowZShift[i])) return uint8_t(0x2B + i);
  return 0;
}

struct ExtScans {
  uint8_t Plain, Shift, Ctrl, Alt;
};

ExtScans ScansOf(ExtKey key) {
  // In ExtKey's order; Plain and Shift give the same code.
  static const ExtScans kTable[] = {
      {kUp, kUp, kCtrlUp, kAltUp},              // Up
      {kDown, kDown, kCtrlDown, kAltDown},      // Down
      {kLeft, kLeft, kCtrlLeft, kAltLeft},      // Left
      {kRight, kRight, kCtrlRight, kAltRight},  // Right
      {kHome, kHome, kCtrlHome, kAltHome},      // Home
      {kEnd, kEnd, kCtrlEnd, kAltEnd},          // End
      {kPgUp, kPgUp, kCtrlPgUp, kAltPgUp},      // PgUp
      {kPgDn, kPgDn, kCtrlPgDn, kAltPgDn},      // PgDn
      {kIns, kIns, kCtrlIns, kAltIns},          // Ins
      {kDel, kDel, kCtrlDel, kAltDel},          // Del
  };
  int k = int(key);
  // Function keys must be caught before the table lookup, as kTable ends at Del. F3 gives i = 2,
  // hence kF1 + 2 when plain.
  if (key >= ExtKey::F1 && key <= ExtKey::F10) {
    uint8_t i = uint8_t(k - int(ExtKey::F1));
    return {uint8_t(kF1 + i), uint8_t(kShiftF1 + i), uint8_t(kCtrlF1 + i), uint8_t(kAltF1 + i)};
  }
  if (key == ExtKey::F11) return {kF11, kShiftF11, kCtrlF11, kAltF11};
  if (key == ExtKey::F12) return {kF12, kShiftF12, kCtrlF12, kAltF12};
  return kTable[k];
}

}  // namespace

PcKey ExtendedKey(ExtKey key, int mods) {
  ExtScans s = ScansOf(key);
  // Only one modifier counts: Shift with Ctrl (mods 5) takes the Ctrl code.
  uint8_t scan = (mods & (kModAlt | kModMeta)) ? s.Alt
                 : (mods & kModCtrl)           ? s.Ctrl
                 : (mods & kModShift)          ? s.Shift
                                               : s.Plain;
  return {0, scan, false, false};
}

PcKey AltKey(uint8_t c) {
  // Digits, minus and equals come before AsciiScan, which would return their ordinary codes, such
  // as 0x02 for '1'.
  if (c >= '1' && c <= '9') return {0, uint8_t(kAlt1 + (c - '1')), false, false};
  if (c == '0') return {0, kAlt0, false, false};
  if (c == '-' || c == '_') return {0, kAltMinus, false, false};
  if (c == '=' || c == '+') return {0, kAltEquals, false, false};
  if (c == 0x7F || c == 0x08) return {0, kScanBackspace, false, false};
  if (c == ' ') return {' ', kScanSpace, false, false};
  uint8_t scan = AsciiScan(c);
  if (scan) return {0, scan, false, false};
  return {0, 0, false, true};
}

PcKey PlainKey(uint8_t ch) {
  switch (ch) {
    case 0x00: return {0, 0x03, false, false};  // Ctrl-@
    case 0x03: return {0, 0, true, false};      // Ctrl+C is Ctrl+Break
    case 0x08: case 0x7F: return {kBackspace, kScanBackspace, false, false};
    case 0x09: return {kTab, kScanTab, false, false};
    case 0x0D: return {kEnter, kScanEnter, false, false};
    case 0x1B: return {kEsc, kScanEsc, false, false};
    case 0x1C: return {0x1C, 0x2B, false, false};
    case 0x1D: return {0x1D, 0x1B, false, false};
    case 0x1E: return {0x1E, 0x07, false, false};
    case 0x1F: return {0x1F, 0x0C, false, false};
    default: break;
  }
  // The switch has taken 0 and 0x1B to 0x1F, so this stays within 'a' to 'z': 0x01 looks up 'a'
  // and gives scan 0x1E.
  if (ch < 0x20) return {ch, AsciiScan(uint8_t('a' + ch - 1)), false, false};  // Ctrl-letter
  if (ch < 0x80) return {ch, AsciiScan(ch), false, false};
  return {ch, 0, false, false};  // typed as code page 437 with no key of its own
}

}  // namespace platform
